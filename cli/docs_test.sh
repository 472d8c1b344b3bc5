#!/usr/bin/env bash
# The man page renders without warnings and tells every command and option there is; the completions
# that the program writes complete commands, options and values, and name every command.
#   docs_test.sh SOURCE_DIR PATH/TO/emberbox COMPLETION_DIR
set -euo pipefail
source_dir=$1 emberbox=$2 completions=$3
man=$source_dir/doc/emberbox.1
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$man" 2>&1)
  [ -z "$warnings" ] || { echo "man page warnings: $warnings"; exit 1; }
fi
source "$completions/emberbox.bash"
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _emberbox
  echo "${COMPREPLY[*]}"
}
check() {
  local want=$1
  shift
  [ "$(complete_words "$@")" = "$want" ] || { echo "completing '$*': '$(complete_words "$@")', not '$want'"; exit 1; }
}
check "restore" emberbox res
check "--sort" emberbox list --so
check "date" emberbox list --sort d
check "sendto" emberbox shell se
check "--link" emberbox shell sendto a.txt --li
check "on off" emberbox autoempty o
check "--older-than" emberbox empty --yes --ol
check "" emberbox empty --older-than ""
check "--json" emberbox status --j
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/sub" && touch "$folder/file.txt"
check "$folder/sub" emberbox restore 1 --to "$folder/s"
check "$folder/file.txt" emberbox send "$folder/f"
check "$folder/file.txt" emberbox send "$folder/sub" "$folder/f"

# zsh and fish read their scripts and complete the same way, where they are installed. zsh's
# completion functions are stood in for by ones that print what they were given.
if command -v zsh >/dev/null; then
  zsh -n "$completions/_emberbox" || { echo "zsh cannot read _emberbox"; exit 1; }
  zsh_complete() {
    zsh -f -c '
      _describe() { print -l -- ${${(P)4}%%:*}; }
      compadd() { [[ $1 == -- ]] && shift; print -l -- "$@"; }
      _files() { print -- "(files${*:+ $*})"; }
      file=$1; shift
      words=("$@"); CURRENT=$#
      source $file' zsh "$completions/_emberbox" "$@" | tr '\n' ' ' | sed 's/ $//'
  }
  zsh_check() {
    local want=$1
    shift
    [ "$(zsh_complete "$@")" = "$want" ] || { echo "zsh completing '$*': '$(zsh_complete "$@")', not '$want'"; exit 1; }
  }
  zsh_check "name date size location" emberbox list --sort ""
  zsh_check "query set delete" emberbox reg ""
  zsh_check "(files)" emberbox shell sendto a.txt ""
  zsh_check "(files -/)" emberbox restore 1 --to ""
  zsh_check "on off status" emberbox autoempty ""
  [[ " $(zsh_complete emberbox empty -) " == *" --older-than "* ]] || { echo "zsh: empty's options"; exit 1; }
fi
if command -v fish >/dev/null; then
  fish_complete() {
    fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completions/emberbox.fish" "$*" | cut -f1 | tr '\n' ' ' | sed 's/ $//'
  }
  fish_check() {
    local want=$1
    shift
    [ "$(fish_complete "$@")" = "$want" ] || { echo "fish completing '$*': '$(fish_complete "$@")', not '$want'"; exit 1; }
  }
  fish_check "--sort" emberbox list --so
  fish_check "date" emberbox list --sort d
  fish_check "sendto" emberbox shell se
  fish_check "off on status" emberbox autoempty ""
fi

# Every command of --help is in the completions, has its entry in the man page with each of its
# options, and its row in the README's table.
commands=$("$emberbox" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || { echo "no commands in --help"; exit 1; }
for command in $commands; do
  [[ " $(complete_words emberbox "") " == *" $command "* ]] || { echo "bash completion lacks $command"; exit 1; }
  grep -q -- "-a $command -d " "$completions/emberbox.fish" || { echo "fish completion lacks $command"; exit 1; }
  grep -q -- "'$command:" "$completions/_emberbox" || { echo "zsh completion lacks $command"; exit 1; }
  man_name=${command//-/\\\\-}
  grep -qE "^\.(B|BR) (.*[ \"])?$man_name([ \"]|$)" "$man" || { echo "man page lacks $command"; exit 1; }
  grep -qF "| \`emberbox $command" "$source_dir/README.md" || grep -qF "/ \`emberbox $command" "$source_dir/README.md" ||
    { echo "README table lacks $command"; exit 1; }
  for option in $("$emberbox" "$command" --help | grep -oE '^ +(-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+' | grep -v -- '--help'); do
    grep -qF -- "${option//-/\\-}" "$man" || { echo "man page lacks $command $option"; exit 1; }
  done
done
