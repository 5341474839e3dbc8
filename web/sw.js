// The site kept for play with no network: on install every file of this
// build goes into a cache named by the build's content, and every request
// is answered from that cache, from the network only for what it lacks.
// web/build.sh writes the cache's name and the files in. A new build is a
// new worker with a new cache; the browser starts it once no page of the
// old build is open, so a page never mixes files of two builds, and the
// old build's cache goes then.
var CACHE = '@CACHE@';
var FILES = [@FILES@];

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(CACHE).then(function(cache) {
    return cache.addAll(FILES);
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.indexOf('tumbrik-') === 0 && name !== CACHE;
    }).map(function(name) {
      return caches.delete(name);
    }));
  }));
});

self.addEventListener('fetch', function(event) {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then(function(cache) {
    return cache.match(event.request, { ignoreSearch: true });
  }).then(function(kept) {
    return kept || fetch(event.request);
  }));
});
