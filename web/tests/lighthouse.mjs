// Lighthouse's scores of the site, served on 127.0.0.1 and loaded in
// Debian's chromium: performance, accessibility, best practices and SEO,
// with Lighthouse's mobile settings (a slow phone on a slow network,
// simulated) and its desktop settings, each measured `runs` times in a
// fresh browser. The scores of every run, their spread and their medians
// against the budgets go to scores.json, each run's report beside it.
//
//   node lighthouse.mjs <site folder> <artefacts folder> <profiles folder>
//
// TUMBRIK_LIGHTHOUSE_RUNS sets the runs (default 1). The medians are
// recorded with their verdicts on every run and fail it only with
// TUMBRIK_WEB_BUDGETS=1: the scores move with the load of the machine. A
// run that Lighthouse could not finish counts as missed in the same way.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import * as chromeLauncher from 'chrome-launcher';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import { args, budget, checkBudgets, chromium, chromiumFlags, failed, named, serve, sleep, step,
         stopServers } from './harness.mjs';

const [site, art, profiles] = args('node lighthouse.mjs <site folder> <artefacts folder> <profiles folder>');
named('web_lighthouse', () => chromeLauncher.killAll());
const runs = Number(process.env.TUMBRIK_LIGHTHOUSE_RUNS || 1);

// The least score of each category, out of 100, by settings.
const budgets = {
  mobile: { performance: 90, accessibility: 95, 'best-practices': 95, seo: 95 },
  desktop: { performance: 95, accessibility: 95, 'best-practices': 95, seo: 95 },
};
const timings = ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time',
                 'cumulative-layout-shift', 'speed-index'];
const scores = { runs, settings: {}, budgets: {} };

// One run in a browser of its own: the scores out of 100, Lighthouse's
// timings, and the audits that lost points.
async function measure(url, settings, n) {
  const dir = join(profiles, `${settings}-${n}`);
  mkdirSync(dir, { recursive: true });
  const chrome = await chromeLauncher.launch({ chromePath: chromium, chromeFlags: chromiumFlags, userDataDir: dir });
  try {
    const result = await lighthouse(url, {
      port: chrome.port, output: 'json', logLevel: 'error',
      onlyCategories: Object.keys(budgets[settings]),
    }, settings === 'desktop' ? desktopConfig : undefined);
    const lhr = result.lhr;
    writeFileSync(join(art, `${settings}-${n}.json`), result.report);
    const run = { scores: {}, timings: {}, lost: [] };
    if (lhr.runtimeError) {
      run.error = `${lhr.runtimeError.code}: ${lhr.runtimeError.message}`;
      return run;
    }
    for (const [id, c] of Object.entries(lhr.categories)) {
      run.scores[id] = Math.round(c.score * 100);
      for (const ref of c.auditRefs) {
        const a = lhr.audits[ref.id];
        if (ref.weight > 0 && a.score !== null && a.score < 1) run.lost.push(`${id}: ${ref.id} ${a.displayValue || a.score}`);
      }
    }
    for (const t of timings) run.timings[t] = lhr.audits[t].displayValue;
    return run;
  } finally {
    await chrome.kill();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function run() {
  step('serve the site');
  const { url } = await serve(site);
  for (const settings of ['mobile', 'desktop']) {
    const done = [];
    for (let n = 1; n <= runs; n++) {
      step(`Lighthouse with its ${settings} settings, run ${n} of ${runs}`);
      const r = await measure(url, settings, n);
      if (r.error) console.log(`web_lighthouse: Lighthouse could not measure the site: ${r.error}`);
      console.log(`web_lighthouse: ${JSON.stringify(r.scores)} ${JSON.stringify(r.timings)}`);
      if (r.lost.length) console.log(`web_lighthouse: points lost: ${r.lost.join('; ')}`);
      done.push(r);
    }
    scores.settings[settings] = done;
    for (const [id, least] of Object.entries(budgets[settings])) {
      const all = done.map((r) => r.scores[id]).filter((v) => v !== undefined);
      const m = all.length ? median(all) : null;
      budget(scores.budgets, `Lighthouse ${settings} ${id}, median of ${all.length} (${Math.min(...all)}-${Math.max(...all)})`,
             m, 'of 100', `at least ${least}`, m !== null && m >= least);
    }
  }
  checkBudgets();
}

let status = 0;
try {
  await run();
  console.log('web_lighthouse: done');
} catch (e) {
  failed(e);
  status = 1;
} finally {
  writeFileSync(join(art, 'scores.json'), JSON.stringify(scores, null, 2) + '\n');
  stopServers();
  await sleep(100);
}
process.exit(status);
