#!/bin/sh
# KEM-ST @VERSAO@: self-contained installer (this text followed by a tar.gz of the programs).
#   AKEMST3.exe [/VERYSILENT] [/DIR=pasta]
# Installs the programs into the folder given (by default the folder of this file, where
# the updater leaves it) and never touches Dados/, Backup/, Arquivos/ nor DiagLOG.txt.
# A running updater is delivered as pRenovoNew; the main program puts it in place.
# With /VERYSILENT it neither asks nor writes anything.
set -eu
exec 3<"$0" # the payload stays readable even when this file is removed meanwhile
CABECALHO=@LINHAS@
silencioso=0
destino=$(cd "$(dirname "$0")" && pwd)
for a in "$@"; do
  case "$a" in
    /VERYSILENT | /verysilent) silencioso=1 ;;
    /DIR=*) destino=${a#/DIR=} ;;
    *) echo "Opção desconhecida: $a" >&2; exit 2 ;;
  esac
done
if [ "$silencioso" != 1 ]; then
  printf 'Instalar o KEM-ST %s em %s? [s/N] ' "@VERSAO@" "$destino"
  read -r resposta || resposta=
  case "$resposta" in s | S | sim | Sim) ;; *) echo "Instalação cancelada."; exit 1 ;; esac
fi
mkdir -p "$destino"
temp=$(mktemp -d "$destino/.instalacao.XXXXXX")
trap 'rm -rf "$temp"' EXIT
tail -n +$((CABECALHO + 1)) <&3 | tar -xzf - -C "$temp"
for protegido in Dados Backup Arquivos DiagLOG.txt; do
  if [ -e "$temp/$protegido" ] || [ -L "$temp/$protegido" ]; then
    echo "Pacote inválido: contém $protegido." >&2
    exit 3
  fi
done
cd "$temp"
find . -mindepth 1 -type d | while IFS= read -r d; do mkdir -p "$destino/${d#./}"; done
# each file takes its place by a rename: a running program keeps its old copy
find . ! -type d | while IFS= read -r f; do
  alvo="$destino/${f#./}"
  if [ "$f" = ./pRenovo ] && [ -e "$destino/pRenovo" ]; then alvo="$destino/pRenovoNew"; fi
  mv -fT "$f" "$alvo"
done
[ "$silencioso" = 1 ] || echo "KEM-ST @VERSAO@ instalado em $destino."
exit 0
