#!/usr/bin/env bash
# The release script and its installer: a signed, self-contained installer that puts
# the new programs in place with /VERYSILENT, delivers a running updater as
# pRenovoNew, and leaves the user's data alone.
#   teste_instalador.sh RAIZ_DO_PROJETO
set -euo pipefail
raiz="$1"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
falhou=0
confere() { # descrição, comando...
  local d="$1"; shift
  if "$@"; then echo "ok: $d"; else echo "FALHOU: $d"; falhou=1; fi
}

# a build to publish
bin="$t/bin"
mkdir -p "$bin/firebird/intl" "$bin/banco"
for f in ProjetoKemSt pRenovo kemst DllInscE32.so GerarMidiaQXD.so; do echo "novo $f" > "$bin/$f"; done
echo "conf nova" > "$bin/firebird/firebird.conf"
echo "intl nova" > "$bin/firebird/intl/fbintl.conf"
ln -s /caminho/dos/plugins "$bin/firebird/plugins"
echo "banco entregue novo" > "$bin/banco/KEMST.fdb"
echo "banco de teste" > "$bin/banco/KEMST_antigo.fdb"
minisign -G -W -p "$t/chave.pub" -s "$t/chave.key" > /dev/null
"$raiz/scripts/publicar-versao" --chave "$t/chave.key" --bin "$bin" --saida "$t/pub" --versao 3.1.10.0 > /dev/null
confere "assinatura confere" minisign -Vq -p "$t/chave.pub" -m "$t/pub/AKEMST3.exe"
confere "resposta da consulta" test "$(cat "$t/pub/VersoesAplicativos.asp")" = 3.1.10.0
confere "instalador executável" test -x "$t/pub/AKEMST3.exe"

# an installation in use, with the user's data
p="$t/programa"
mkdir -p "$p/Dados" "$p/Backup" "$p/Arquivos" "$p/firebird" "$p/outra"
for f in ProjetoKemSt pRenovo kemst; do echo "antigo $f" > "$p/$f"; done
echo "dados do usuario" > "$p/Dados/KEMST.fdb"
echo "copia" > "$p/Backup/KEMST-1.zip"
echo "gerado" > "$p/Arquivos/KEMST.txt"
echo "diagnostico" > "$p/DiagLOG.txt"
mkdir -p "$t/sistema"
ln -s "$t/sistema" "$p/firebird/plugins"
cp "$t/pub/AKEMST3.exe" "$p/TempFile"

# asked without /VERYSILENT, a "no" changes nothing
echo n | "$p/TempFile" > /dev/null 2>&1 && r=0 || r=$?
confere "recusa sem /VERYSILENT sai com 1" test "$r" = 1
confere "recusa não instala" test "$(cat "$p/ProjetoKemSt")" = "antigo ProjetoKemSt"

(cd / && "$p/TempFile" /VERYSILENT) > "$t/saida" 2>&1
confere "silencioso" test ! -s "$t/saida"
confere "programa novo" test "$(cat "$p/ProjetoKemSt")" = "novo ProjetoKemSt"
confere "biblioteca nova" test "$(cat "$p/GerarMidiaQXD.so")" = "novo GerarMidiaQXD.so"
confere "atualizador em uso entregue como pRenovoNew" test "$(cat "$p/pRenovoNew")" = "novo pRenovo"
confere "atualizador em uso intacto" test "$(cat "$p/pRenovo")" = "antigo pRenovo"
confere "raiz do Firebird nova" test "$(cat "$p/firebird/firebird.conf")" = "conf nova"
confere "ligação substituída, não seguida" test "$(readlink "$p/firebird/plugins")" = /caminho/dos/plugins
confere "nada escrito no destino da ligação antiga" test -z "$(ls -A "$t/sistema")"
confere "banco entregue novo" test "$(cat "$p/banco/KEMST.fdb")" = "banco entregue novo"
confere "banco de teste não publicado" test ! -e "$p/banco/KEMST_antigo.fdb"
confere "banco do usuário intacto" test "$(cat "$p/Dados/KEMST.fdb")" = "dados do usuario"
confere "cópias intactas" test "$(cat "$p/Backup/KEMST-1.zip")" = "copia"
confere "arquivos gerados intactos" test "$(cat "$p/Arquivos/KEMST.txt")" = "gerado"
confere "diagnóstico intacto" test "$(cat "$p/DiagLOG.txt")" = "diagnostico"
confere "sem pasta temporária" test -z "$(find "$p" -maxdepth 1 -name '.instalacao.*')"

# a fresh folder gets pRenovo itself
"$t/pub/AKEMST3.exe" /VERYSILENT "/DIR=$t/nova" > /dev/null
confere "instalação nova recebe pRenovo" test "$(cat "$t/nova/pRenovo")" = "novo pRenovo"

# a package that carries a data folder is refused before anything moves
mkdir -p "$t/mau/Dados"
echo "x" > "$t/mau/Dados/KEMST.fdb"
echo "mau" > "$t/mau/ProjetoKemSt"
linhas=$(wc -l < "$raiz/scripts/instalador-cabecalho.sh")
sed -e "s/@VERSAO@/9.9.9.9/g" -e "s/@LINHAS@/$linhas/" "$raiz/scripts/instalador-cabecalho.sh" > "$t/mau.sh"
tar -C "$t/mau" -czf - Dados ProjetoKemSt >> "$t/mau.sh"
sh "$t/mau.sh" /VERYSILENT "/DIR=$p" > /dev/null 2>&1 && r=0 || r=$?
confere "pacote com Dados recusado" test "$r" = 3
confere "pacote recusado não instala" test "$(cat "$p/ProjetoKemSt")" = "novo ProjetoKemSt"
confere "pacote recusado não toca nos dados" test "$(cat "$p/Dados/KEMST.fdb")" = "dados do usuario"

exit "$falhou"
