#!/usr/bin/env bash
# Writes the manual page and the bash completion of kemst from the built program's own
# --help texts, so that both say exactly what the program says.
#   gerar-manual-e-completar.sh KEMST MANUAL.1 COMPLETAR
set -euo pipefail
kemst="$1"
manual="$2"
completar="$3"

ajuda() { # the help of the program or of one command, with the program named as on the PATH
  "$kemst" "$@" --help | sed -e "s#^\(Uso: \)[^ ]*kemst#\1kemst#"
}
roff() { # escapes text for roff: backslashes, hyphens, lines starting with a control character
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"
}

geral="$(ajuda)"
versao="$("$kemst" --version)"
versao="${versao##* }"
resumo="$(printf '%s\n' "$geral" | head -n 1)"
[ -n "$versao" ] && [ -n "$resumo" ] || { echo "kemst --help ou --version sem texto." >&2; exit 1; }
# the commands: the first word of each line of the "Comandos:" block
comandos=()
while read -r c; do comandos+=("$c"); done < <(printf '%s\n' "$geral" |
  awk '/^Comandos:/ {dentro = 1; next} dentro && /^[^ ]/ {dentro = 0} dentro && /^  [^ ]/ {print $1}')
((${#comandos[@]})) || { echo "kemst --help não lista nenhum comando." >&2; exit 1; }
opcoes() { grep -oE '^  (-[A-Za-z],)?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+' | sort -u | tr '\n' ' '; }

data="${SOURCE_DATE_EPOCH:+$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)}"
data="${data:-$(date -u +%Y-%m-%d)}"
{
  echo ".TH KEMST 1 \"$data\" \"kemst $versao\" \"Comandos do KEM\\-ST\""
  echo ".SH NOME"
  printf '%s\n' "$resumo" | sed -e 's/^kemst - /kemst \\- /'
  echo ".SH SINOPSE"
  echo ".B kemst"
  echo "[\\fIOPÇÕES\\fR] [\\fICOMANDO\\fR] [\\fIOPÇÕES DO COMANDO\\fR]"
  echo ".SH DESCRIÇÃO"
  echo ".nf"
  printf '%s\n' "$geral" | tail -n +2 | roff
  echo ".fi"
  echo ".SH COMANDOS"
  for c in "${comandos[@]}"; do
    echo ".SS $c"
    echo ".nf"
    ajuda "$c" | roff
    echo ".fi"
  done
} > "$manual.tmp"
mv "$manual.tmp" "$manual"

{
  echo "# bash completion for kemst: its commands and each one's options"
  echo "_kemst() {"
  echo "  local cur=\"\${COMP_WORDS[COMP_CWORD]}\" comando=\"\" i"
  echo "  for ((i = 1; i < COMP_CWORD; i++)); do"
  echo "    case \"\${COMP_WORDS[i]}\" in -*) ;; *) comando=\"\${COMP_WORDS[i]}\"; break ;; esac"
  echo "  done"
  echo "  local palavras"
  echo "  case \"\$comando\" in"
  echo "    \"\") palavras=\"${comandos[*]} $(printf '%s\n' "$geral" | opcoes)\" ;;"
  for c in "${comandos[@]}"; do
    echo "    $c) palavras=\"$(ajuda "$c" | opcoes)\" ;;"
  done
  echo "    *) palavras=\"\" ;;"
  echo "  esac"
  echo "  if [ -n \"\$comando\" ] && [[ \"\$cur\" != -* ]]; then"
  echo "    COMPREPLY=(\$(compgen -f -- \"\$cur\"))"
  echo "  else"
  echo "    COMPREPLY=(\$(compgen -W \"\$palavras\" -- \"\$cur\"))"
  echo "  fi"
  echo "}"
  echo "complete -o filenames -F _kemst kemst"
} > "$completar.tmp"
mv "$completar.tmp" "$completar"
