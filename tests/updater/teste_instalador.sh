#!/usr/bin/env bash
# The release script and its installer: a signed installer of the built programs that
# carries what they load (Qt, its plug-ins, the Firebird client and engine, ...), refuses a
# version that is not the programs', puts the new programs in place with /VERYSILENT,
# delivers a running updater as pRenovoNew, replaces links without following them, leaves
# the user's data alone and gives the user a menu entry and links on the PATH.
#   teste_instalador.sh RAIZ_DO_PROJETO PASTA_DO_BUILD
set -euo pipefail
raiz="$1"
bin="$2/bin"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
falhou=0
confere() { # descrição, comando...
  local d="$1"; shift
  if "$@"; then echo "ok: $d"; else echo "FALHOU: $d"; falhou=1; fi
}
export HOME="$t/casa" XDG_DATA_HOME="" QT_QPA_PLATFORM=offscreen
unset XDG_DATA_HOME
mkdir -p "$HOME"
versao="$("$bin/pRenovo" --version)"
minisign -G -W -p "$t/chave.pub" -s "$t/chave.key" > /dev/null

# a version that is not the programs' own is refused, and nothing is published
"$raiz/scripts/publicar-versao" --chave "$t/chave.key" --bin "$bin" --saida "$t/recusada" --versao 9.8.7.6 \
  > "$t/recusa" 2>&1 && r=0 || r=$?
confere "versão diferente da dos programas recusada" test "$r" = 2
confere "a recusa diz as duas versões" grep -qF "(9.8.7.6) difere da versão dos programas ($versao)" "$t/recusa"
confere "nada publicado na recusa" test ! -e "$t/recusada/AKEMST3.exe" -a ! -e "$t/recusada/VersoesAplicativos.asp"

"$raiz/scripts/publicar-versao" --chave "$t/chave.key" --bin "$bin" --saida "$t/pub" --versao "$versao" > /dev/null
confere "assinatura confere" minisign -Vq -p "$t/chave.pub" -m "$t/pub/AKEMST3.exe"
confere "descrição assinada com a versão dos programas" \
  grep -qxF "Trusted comment: KEM-ST $versao AKEMST3.exe" <<< "$(minisign -V -p "$t/chave.pub" -m "$t/pub/AKEMST3.exe")"
confere "resposta da consulta" test "$(cat "$t/pub/VersoesAplicativos.asp")" = "$versao"
confere "instalador executável" test -x "$t/pub/AKEMST3.exe"

# what it carries: every library a carried binary needs is carried, but the C and C++
# runtime of the system; Qt finds its plug-ins and catalogue beside the programs
c="$t/carga"
mkdir -p "$c"
linhas=$(wc -l < "$raiz/scripts/instalador-cabecalho.sh")
tail -n +$((linhas + 1)) "$t/pub/AKEMST3.exe" | tar -xzf - -C "$c"
dpkg-query -L libc6 libgcc-s1 libstdc++6 | sed 's|.*/||' | sort -u > "$t/base"
: > "$t/faltam"
while IFS= read -r -d '' f; do
  head -c 4 "$f" | grep -q ELF || continue
  readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | while read -r n; do
    [ -e "$c/lib/$n" ] || grep -qxF "$n" "$t/base" || echo "$f: $n" >> "$t/faltam"
  done
done < <(find "$c" -type f -print0)
confere "toda biblioteca necessária está no instalador" test ! -s "$t/faltam"
cat "$t/faltam"
for f in lib/libQt6Core.so.6 lib/libQt6Widgets.so.6 lib/libfbclient.so.2 lib/libzip.so.4 lib/libshp.so.2 \
  lib/libsodium.so.23 lib/libssl.so.3 lib/libcrypto.so.3 lib/libicuuc.so.72 \
  plugins/platforms/libqxcb.so plugins/platforms/libqoffscreen.so plugins/tls/libqopensslbackend.so \
  translations/qtbase_pt_BR.qm qt.conf firebird/plugins/libEngine12.so FBInstall/firebird/plugins/libEngine12.so; do
  confere "leva $f" test -f "$c/$f" -a ! -L "$c/$f"
done
for f in libc.so.6 libm.so.6 libstdc++.so.6 libgcc_s.so.1 ld-linux-x86-64.so.2; do
  confere "não leva $f" test ! -e "$c/lib/$f"
done
for f in libssl.so libcrypto.so; do
  confere "leva $f, o nome que o plug-in TLS pede" test "$(readlink "$c/lib/$f")" = "$f.3"
done
confere "programas acham lib/ pelo RPATH" test "$(readelf -d "$c/kemst" | sed -n 's/.*(RPATH).*\[\(.*\)\]/\1/p')" = '$ORIGIN/lib'
confere "raiz e cópia intacta iguais" diff -r "$c/firebird" "$c/FBInstall/firebird"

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

(cd / && "$p/TempFile" /VERYSILENT) > "$t/saida" 2>&1 && r=0 || r=$?
confere "instala na pasta do próprio arquivo" test "$r" = 0
confere "silencioso" test ! -s "$t/saida"
cat "$t/saida"
confere "programa novo" cmp -s "$p/ProjetoKemSt" "$c/ProjetoKemSt"
confere "kemst novo responde a versão" test "$("$p/kemst" --version)" = "kemst $versao"
confere "biblioteca nova" cmp -s "$p/GerarMidiaQXD.so" "$c/GerarMidiaQXD.so"
confere "atualizador em uso entregue como pRenovoNew" cmp -s "$p/pRenovoNew" "$c/pRenovo"
confere "atualizador em uso intacto" test "$(cat "$p/pRenovo")" = "antigo pRenovo"
confere "ligação substituída pela pasta, não seguida" test -d "$p/firebird/plugins" -a ! -L "$p/firebird/plugins"
confere "motor na raiz do Firebird" cmp -s "$p/firebird/plugins/libEngine12.so" "$c/firebird/plugins/libEngine12.so"
confere "nada escrito no destino da ligação antiga" test -z "$(ls -A "$t/sistema")"
confere "banco entregue" cmp -s "$p/banco/KEMST.fdb" "$bin/banco/KEMST.fdb"
confere "banco de teste não publicado" test ! -e "$p/banco/KEMST_antigo.fdb"
confere "banco do usuário intacto" test "$(cat "$p/Dados/KEMST.fdb")" = "dados do usuario"
confere "cópias intactas" test "$(cat "$p/Backup/KEMST-1.zip")" = "copia"
confere "arquivos gerados intactos" test "$(cat "$p/Arquivos/KEMST.txt")" = "gerado"
confere "diagnóstico intacto" test "$(cat "$p/DiagLOG.txt")" = "diagnostico"
confere "sem pasta temporária" test -z "$(find "$p" -maxdepth 1 -name '.instalacao.*')"
for f in ProjetoKemSt kemst; do
  confere "~/.local/bin/$f leva ao programa instalado" test "$(readlink "$HOME/.local/bin/$f")" = "$p/$f"
done
entrada="$HOME/.local/share/applications/br.com.kemst.KemSt.desktop"
confere "entrada do menu do usuário válida" desktop-file-validate "$entrada"
confere "ícone do usuário" test -f "$HOME/.local/share/icons/hicolor/scalable/apps/br.com.kemst.KemSt.svg" \
  -a -f "$HOME/.local/share/icons/hicolor/48x48/apps/br.com.kemst.KemSt.png"

# a fresh folder gets pRenovo itself; what its programs load comes from it, but the C and
# C++ runtime: the database through the carried engine and character sets, the window
# through the carried platform plug-in (and the updater the program starts, which inherits
# the loader's record, through the carried TLS)
n="$t/nova"
"$t/pub/AKEMST3.exe" /VERYSILENT "/DIR=$n" > /dev/null
confere "instalação nova recebe pRenovo" cmp -s "$n/pRenovo" "$c/pRenovo"
export KEMST_HOME="$t/dados" KEMST_RUNTIME="$t/execucao"
mkdir -p "$HOME/.config" "$KEMST_RUNTIME"
printf '[Atualiza]\nServidorConsulta=https://127.0.0.1:9\nServidorDownload=https://127.0.0.1:9\n' > "$HOME/.config/KEMST3.conf"
LD_DEBUG=files LD_DEBUG_OUTPUT="$t/carregou" "$n/kemst" banco > "$t/banco" 2>&1 && r=0 || r=$?
confere "kemst banco da instalação nova" test "$r" = 0
confere "kemst banco conectado" grep -q '^Conectado' "$t/banco"
LC_ALL=pt_BR.UTF-8 LD_DEBUG=files LD_DEBUG_OUTPUT="$t/carregou" "$n/ProjetoKemSt" > "$t/janela" 2>&1 &
pid=$!
vivo() { # pid: running, not only waiting to be reaped
  local e
  e="$(sed 's/.*) //' "/proc/$1/stat" 2> /dev/null | cut -c1)"
  [ -n "$e" ] && [ "$e" != Z ]
}
for _ in $(seq 1 120); do
  ls "$KEMST_RUNTIME" | grep -q '\.sock$' && ls -l "/proc/$pid/fd" 2> /dev/null | grep -q '/KEMST\.fdb$' && break
  vivo "$pid" || break
  sleep 0.5
done
sleep 1
kill -TERM "$pid" 2> /dev/null || true
for _ in $(seq 1 120); do vivo "$pid" && sleep 0.5; done
vivo "$pid" && kill -KILL "$pid"
wait "$pid" && r=0 || r=$?
confere "ProjetoKemSt da instalação nova abre e fecha com SIGTERM" test "$r" = 0
cat "$t"/carregou.* | sed -n 's/.*calling init: //p' | sort -u > "$t/objetos"
confere "carregou o motor da pasta instalada" grep -qxF "$n/firebird/plugins/libEngine12.so" "$t/objetos"
confere "carregou os conjuntos de caracteres da pasta instalada" grep -qxF "$n/firebird/intl/libfbintl.so" "$t/objetos"
confere "carregou o plug-in offscreen da pasta instalada" grep -qxF "$n/plugins/platforms/libqoffscreen.so" "$t/objetos"
# (but the engine's helper of external functions, which it looks for in the system's Firebird
# folders first; these roots turn external functions off)
while read -r o; do
  case "$o" in "$n"/* | */libib_util.so) continue ;; esac
  grep -qxF "${o##*/}" "$t/base" || echo "$o" >> "$t/de-fora"
done < "$t/objetos"
confere "nada carregado de fora da instalação, só o C e C++ do sistema" test ! -s "$t/de-fora"
cat "$t/de-fora" 2> /dev/null || true
unset KEMST_HOME KEMST_RUNTIME

# a package that carries a data folder is refused before anything moves
mkdir -p "$t/mau/Dados"
echo "x" > "$t/mau/Dados/KEMST.fdb"
echo "mau" > "$t/mau/ProjetoKemSt"
sed -e "s/@VERSAO@/9.9.9.9/g" -e "s/@LINHAS@/$linhas/" "$raiz/scripts/instalador-cabecalho.sh" > "$t/mau.sh"
tar -C "$t/mau" -czf - Dados ProjetoKemSt >> "$t/mau.sh"
sh "$t/mau.sh" /VERYSILENT "/DIR=$p" > /dev/null 2>&1 && r=0 || r=$?
confere "pacote com Dados recusado" test "$r" = 3
confere "pacote recusado não instala" cmp -s "$p/ProjetoKemSt" "$c/ProjetoKemSt"
confere "pacote recusado não toca nos dados" test "$(cat "$p/Dados/KEMST.fdb")" = "dados do usuario"

# Where it installs and the menu entry it writes, with a small package of the same header:
# without /DIR= and away from the programs, into ~/.local/lib/kemst; Exec= names the
# program even when its folder's name has blanks or the characters the entry escapes
mkdir -p "$t/pequeno/menu"
echo "programa" > "$t/pequeno/ProjetoKemSt"
echo "kemst" > "$t/pequeno/kemst"
cp "$c"/menu/* "$t/pequeno/menu/"
sed -e "s/@VERSAO@/$versao/g" -e "s/@LINHAS@/$linhas/" "$raiz/scripts/instalador-cabecalho.sh" > "$t/pequeno.sh"
tar -C "$t/pequeno" -czf - . >> "$t/pequeno.sh"
mkdir -p "$t/baixados"
cp "$t/pequeno.sh" "$t/baixados/AKEMST3.exe"
HOME="$t/casa2" sh "$t/baixados/AKEMST3.exe" /VERYSILENT > /dev/null 2>&1 && r=0 || r=$?
confere "sem /DIR= instala em ~/.local/lib/kemst" test "$r" = 0 -a -f "$t/casa2/.local/lib/kemst/ProjetoKemSt"
confere "não instala na pasta de download" test ! -e "$t/baixados/ProjetoKemSt"
exec_do_menu() { # entrada -> the program Exec= starts (the entry's escapes undone)
  python3 - "$1" << 'FIM'
import sys
for l in open(sys.argv[1], encoding='utf-8'):
    if l.startswith('Exec='):
        v, s, i = l[5:].rstrip('\n'), '', 0
        while i < len(v):  # the escapes of a string value
            if v[i] == '\\' and i + 1 < len(v):
                s += {'s': ' ', 'n': '\n', 't': '\t', 'r': '\r', '\\': '\\'}.get(v[i + 1], '\\' + v[i + 1])
                i += 2
            else:
                s += v[i]
                i += 1
        a, i, aspas = '', 0, False  # the first argument, quoted or not
        while i < len(s) and (aspas or s[i] != ' '):
            if s[i] == '"':
                aspas = not aspas
            elif aspas and s[i] == '\\' and i + 1 < len(s) and s[i + 1] in '"`$\\':
                i += 1
                a += s[i]
            else:
                a += s[i]
            i += 1
        print(a.replace('%%', '%'))
FIM
}
for nome in "simples" "com espaço" 'com $dolar e "aspas"' 'com %% e \barra' "com \`crase\`"; do
  d="$t/pastas/$nome"
  HOME="$t/casa3" sh "$t/pequeno.sh" /VERYSILENT "/DIR=$d" > /dev/null 2>&1 && r=0 || r=$?
  e="$t/casa3/.local/share/applications/br.com.kemst.KemSt.desktop"
  confere "menu em \"$nome\": instalado" test "$r" = 0
  confere "menu em \"$nome\": entrada válida" desktop-file-validate "$e"
  confere "menu em \"$nome\": Exec= abre o programa instalado" test "$(exec_do_menu "$e")" = "$d/ProjetoKemSt"
done
exit "$falhou"
