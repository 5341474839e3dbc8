# Sourced by the Windows tests (POSIX sh): Wine on a private 64-bit prefix
# in the build tree, where nothing reaches the user's own Wine or desktop.

# wine_env PREFIX: export what every wine command of the tests needs. No
# Mono or Gecko is offered for installing, winemenubuilder writes no menu
# entries or file types into the desktop, and Wine's own messages stay
# quiet unless a command asks for some.
wine_env() {
    WINEPREFIX=$1
    WINEARCH=win64
    WINEDEBUG=-all
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
}

# The Windows path of Unix path $1, as Wine sees it: the Unix root is Z:.
wine_path() {
    printf 'Z:%s' "$1" | tr / '\\'
}
