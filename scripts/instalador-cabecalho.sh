#!/bin/sh
# KEM-ST @VERSAO@: self-contained installer (this text followed by a tar.gz of the programs
# and of the libraries they load).
#   AKEMST3.exe [/VERYSILENT] [/DIR=pasta]
# Installs the programs for the user who runs it, into the folder given; without /DIR= into
# the folder of this file when the programs are there (where the updater leaves it), else
# into ~/.local/lib/kemst. Links ProjetoKemSt and kemst in ~/.local/bin and puts the menu
# entry and the icon in the user's menu (~/.local/share). Never touches Dados/, Backup/,
# Arquivos/ nor DiagLOG.txt. A running updater is delivered as pRenovoNew; the main program
# puts it in place. With /VERYSILENT it neither asks nor writes anything.
set -eu
exec 3<"$0" # the payload stays readable even when this file is removed meanwhile
CABECALHO=@LINHAS@
silencioso=0
aqui=$(cd "$(dirname "$0")" && pwd)
destino=
for a in "$@"; do
  case "$a" in
    /VERYSILENT | /verysilent) silencioso=1 ;;
    /DIR=?*) destino=${a#/DIR=} ;;
    *) echo "Opção desconhecida: $a" >&2; exit 2 ;;
  esac
done
if [ -z "$destino" ]; then
  if [ -f "$aqui/ProjetoKemSt" ] || [ -f "$aqui/pRenovo" ]; then
    destino=$aqui
  elif [ -n "${HOME:-}" ]; then
    destino=$HOME/.local/lib/kemst
  else
    echo "HOME não está definida: informe a pasta com /DIR=pasta." >&2
    exit 2
  fi
fi
case "$destino" in /*) ;; *) destino=$(pwd)/$destino ;; esac
if [ "$silencioso" != 1 ]; then
  printf 'Instalar o KEM-ST %s em %s? [s/N] ' "@VERSAO@" "$destino"
  read -r resposta || resposta=
  case "$resposta" in s | S | sim | Sim) ;; *) echo "Instalação cancelada."; exit 1 ;; esac
fi
mkdir -p "$destino"
temp=$(mktemp -d "$destino/.instalacao.XXXXXX")
trap 'rm -rf "$temp"' EXIT
# tar is given no path: it would read backslashes in one as escapes
(cd "$temp" && tail -n +$((CABECALHO + 1)) <&3 | tar -xzf -)
for protegido in Dados Backup Arquivos DiagLOG.txt; do
  if [ -e "$temp/$protegido" ] || [ -L "$temp/$protegido" ]; then
    echo "Pacote inválido: contém $protegido." >&2
    exit 3
  fi
done
cd "$temp"
# a link (or a file) where this version has a folder is replaced, never followed
find . -mindepth 1 -type d | while IFS= read -r d; do
  alvo="$destino/${d#./}"
  if [ -L "$alvo" ] || { [ -e "$alvo" ] && [ ! -d "$alvo" ]; }; then rm -f "$alvo"; fi
  mkdir -p "$alvo"
done
# each file takes its place by a rename: a running program keeps its old copy
find . ! -type d | while IFS= read -r f; do
  alvo="$destino/${f#./}"
  if [ "$f" = ./pRenovo ] && [ -e "$destino/pRenovo" ]; then alvo="$destino/pRenovoNew"; fi
  mv -fT "$f" "$alvo"
done
cd /

# the programs on the user's PATH and in the user's menu
if [ -n "${HOME:-}" ] && [ -d "$destino/menu" ]; then
  mkdir -p "$HOME/.local/bin"
  for p in ProjetoKemSt kemst; do
    ligacao="$HOME/.local/bin/$p"
    if [ -L "$ligacao" ] || [ ! -e "$ligacao" ]; then
      ln -sfn "$destino/$p" "$ligacao"
    else
      echo "$ligacao já existe e não é uma ligação: não foi substituído." >&2
    fi
  done
  dados=${XDG_DATA_HOME:-$HOME/.local/share}
  nl='
'
  case "$destino" in
    *"$nl"* | *"$(printf '\r')"*)
      echo "A pasta $destino tem uma quebra de linha no nome: a entrada do menu não foi criada." >&2 ;;
    *)
      for tamanho in 16 32 48 64 128 256; do
        mkdir -p "$dados/icons/hicolor/${tamanho}x$tamanho/apps"
        cp "$destino/menu/br.com.kemst.KemSt-$tamanho.png" "$dados/icons/hicolor/${tamanho}x$tamanho/apps/br.com.kemst.KemSt.png"
      done
      mkdir -p "$dados/icons/hicolor/scalable/apps" "$dados/applications"
      cp "$destino/menu/br.com.kemst.KemSt.svg" "$dados/icons/hicolor/scalable/apps/"
      # Exec= takes a quoted argument when the path has more than plain characters; every
      # value then doubles its backslashes (the rules of desktop entries)
      programa=$destino/ProjetoKemSt
      case "$programa" in
        *[!A-Za-z0-9/._+-]*) exec_="\"$(printf '%s' "$programa" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')\"" ;;
        *) exec_=$programa ;;
      esac
      exec_=$(printf '%s' "$exec_" | sed 's/\\/\\\\/g')
      tryexec=$(printf '%s' "$programa" | sed 's/\\/\\\\/g')
      entrada="$dados/applications/br.com.kemst.KemSt.desktop"
      while IFS= read -r linha; do
        case "$linha" in
          Exec=*) printf 'Exec=%s\n' "$exec_" ;;
          TryExec=*) printf 'TryExec=%s\n' "$tryexec" ;;
          *) printf '%s\n' "$linha" ;;
        esac
      done < "$destino/menu/br.com.kemst.KemSt.desktop" > "$entrada.novo"
      mv -f "$entrada.novo" "$entrada" ;;
  esac
fi
[ "$silencioso" = 1 ] || echo "KEM-ST @VERSAO@ instalado em $destino."
exit 0
