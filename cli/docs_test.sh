#!/usr/bin/env bash
# The man page renders without warnings, and bash completion completes commands and options.
#   docs_test.sh SOURCE_DIR [PATH/TO/emberbox]
set -euo pipefail
source_dir=$1
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$source_dir/doc/emberbox.1" 2>&1)
  [ -z "$warnings" ] || { echo "man page warnings: $warnings"; exit 1; }
fi
source "$source_dir/completion/emberbox.bash"
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  _emberbox
  echo "${COMPREPLY[*]}"
}
[ "$(complete_words emberbox res)" = "restore" ] || { echo "command: $(complete_words emberbox res)"; exit 1; }
[ "$(complete_words emberbox list --so)" = "--sort" ] || { echo "option: $(complete_words emberbox list --so)"; exit 1; }
[ "$(complete_words emberbox list --sort d)" = "date" ] || { echo "value: $(complete_words emberbox list --sort d)"; exit 1; }
[ "$(complete_words emberbox shell se)" = "sendto" ] || { echo "shell command: $(complete_words emberbox shell se)"; exit 1; }

# Every command of --help is in the completion's list, has its entry in the man page and its row in
# the README's table.
if [ $# -ge 2 ]; then
  emberbox=$2
  commands=$("$emberbox" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
  [ -n "$commands" ] || { echo "no commands in --help"; exit 1; }
  for command in $commands; do
    [[ " $(complete_words emberbox "") " == *" $command "* ]] || { echo "completion lacks $command"; exit 1; }
    man_name=${command//-/\\\\-}
    grep -qE "^\.(B|BR) (.*[ \"])?$man_name([ \"]|$)" "$source_dir/doc/emberbox.1" || { echo "man page lacks $command"; exit 1; }
    grep -qF "| \`emberbox $command" "$source_dir/README.md" || grep -qF "/ \`emberbox $command" "$source_dir/README.md" ||
      { echo "README table lacks $command"; exit 1; }
  done
fi
