# bash completion for emberbox. Source it, or install it as
# /usr/share/bash-completion/completions/emberbox.
_emberbox() {
  local cur prev command
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  command=${COMP_WORDS[1]}
  local commands="send list restore shred empty status icon options reg register unregister shell integrate import-trash drives winpath"
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return
  fi
  case "$prev" in
    --sort) COMPREPLY=($(compgen -W "name date size location" -- "$cur")); return ;;
    --progress|--context-menu|--send-to) COMPREPLY=($(compgen -W "on off" -- "$cur")); return ;;
    --to) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    --type) COMPREPLY=($(compgen -W "sz expand_sz dword qword binary multi_sz none" -- "$cur")); return ;;
  esac
  local options
  case "$command" in
    send) options="--yes --terminal --help"; [[ $cur != -* ]] && { COMPREPLY=($(compgen -f -- "$cur")); return; } ;;
    list) options="--json --sort --drive --name --all --help" ;;
    restore) options="--replace --recycled --to --dry-run --help" ;;
    shred) options="--yes --verify --help" ;;
    empty) options="--yes --passes --fill --keep --progress --no-progress --verify --help" ;;
    status) options="--json --help" ;;
    options) options="--json --window --passes --progress --context-menu --send-to --help" ;;
    reg) [ "$COMP_CWORD" -eq 2 ] && { COMPREPLY=($(compgen -W "query set delete" -- "$cur")); return; }
         options="--type --data --help" ;;
    shell) [ "$COMP_CWORD" -eq 2 ] && { COMPREPLY=($(compgen -W "menu sendto drop" -- "$cur")); return; }
           case "${COMP_WORDS[2]}" in
             menu) options="--bin --choose --yes --help" ;;
             sendto) options="--link --yes --help" ;;
             drop) options="--ctrl --yes --help" ;;
           esac
           [[ $cur != -* ]] && { COMPREPLY=($(compgen -f -- "$cur")); return; } ;;
    drives) options="--json --help" ;;
    winpath) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    integrate) [ "$COMP_CWORD" -eq 2 ] && { COMPREPLY=($(compgen -W "on off status" -- "$cur")); return; }
               options="--help" ;;
    import-trash) options="--help"; [[ $cur != -* ]] && { COMPREPLY=($(compgen -f -- "$cur")); return; } ;;
    *) options="--help" ;;
  esac
  COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _emberbox emberbox
