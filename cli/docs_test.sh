#!/usr/bin/env bash
# The man page renders without warnings, and bash completion completes commands and options.
#   docs_test.sh SOURCE_DIR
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
