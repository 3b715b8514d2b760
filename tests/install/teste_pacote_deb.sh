#!/usr/bin/env bash
# cpack of a built tree: the Debian package holds the program tree, the menu entry, the
# icons, the metainfo, the manual page and the completion of kemst; its dependencies were
# computed; the desktop files pass their validators; its maintainer scripts touch no data.
#   teste_pacote_deb.sh PASTA_DO_BUILD
set -euo pipefail
build="$1"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
falhou=0
confere() { # descrição, comando...
  local d="$1"; shift
  if "$@"; then echo "ok: $d"; else echo "FALHOU: $d"; falhou=1; fi
}
contem() { grep -qxF -- "$2" "$1"; } # arquivo, linha inteira

if ! cpack --config "$build/CPackConfig.cmake" -B "$t/cpack" > "$t/log" 2>&1; then
  cat "$t/log"; echo "FALHOU: cpack"; exit 1
fi
deb="$(find "$t/cpack" -maxdepth 1 -name 'kemst_*.deb')"
confere "um pacote kemst_*.deb" test "$(printf '%s\n' "$deb" | grep -c .)" = 1
versao="$("$build/bin/kemst" --version)"
confere "versão do pacote é a dos programas" test "$(dpkg-deb -f "$deb" Version)" = "${versao##* }"

dpkg-deb -c "$deb" | awk '{ sub(/^\.\//, "/", $6); print $6 }' > "$t/conteudo"
for f in /usr/lib/kemst/ProjetoKemSt /usr/lib/kemst/pRenovo /usr/lib/kemst/kemst \
  /usr/lib/kemst/DllInscE32.so /usr/lib/kemst/GerarMidiaQXD.so /usr/lib/kemst/banco/KEMST.fdb \
  /usr/lib/kemst/firebird/firebird.conf /usr/lib/kemst/FBInstall/firebird/firebird.conf \
  /usr/bin/ProjetoKemSt /usr/bin/kemst \
  /usr/share/applications/br.com.kemst.KemSt.desktop \
  /usr/share/metainfo/br.com.kemst.KemSt.metainfo.xml \
  /usr/share/icons/hicolor/scalable/apps/br.com.kemst.KemSt.svg \
  /usr/share/man/man1/kemst.1.gz /usr/share/bash-completion/completions/kemst; do
  confere "contém $f" contem "$t/conteudo" "$f"
done
for s in 16 32 48 64 128 256; do
  confere "ícone ${s}x${s}" contem "$t/conteudo" "/usr/share/icons/hicolor/${s}x${s}/apps/br.com.kemst.KemSt.png"
done
confere "nenhum dado de usuário" test -z "$(grep -E '/(Dados|Backup|Arquivos)(/|$)|DiagLOG|\.kemst-instalado|TempFile' "$t/conteudo")"
confere "nada fora de /usr" test -z "$(grep -vE '^/usr(/|$)' "$t/conteudo" | grep -vx '/')"

depende="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depende"
confere "Depends calculado cita o Qt 6 com versão" grep -qE 'libqt6core6 \(>= [0-9.]+\)' <<< "$depende"
confere "Depends cita o cliente do Firebird" grep -qE '(^|, )libfbclient2' <<< "$depende"
confere "Depends cita o motor do Firebird" grep -qE '(^|, )firebird3\.0-server-core' <<< "$depende"

# maintainer scripts: at most CPack's ldconfig, nothing that could touch a user's data
dpkg-deb -e "$deb" "$t/controle"
for s in preinst postinst prerm postrm; do
  [ -e "$t/controle/$s" ] || continue
  confere "$s só chama ldconfig" test -z "$(grep -vE '^(#!/bin/sh|set -e|if \[ "\$1" = "(configure|remove)" \]; then|[[:space:]]*ldconfig|fi|)$' "$t/controle/$s")"
done

dpkg-deb -x "$deb" "$t/raiz"
r="$t/raiz/usr/share"
confere "desktop-file-validate" desktop-file-validate "$r/applications/br.com.kemst.KemSt.desktop"
confere "appstreamcli validate --no-net" appstreamcli validate --no-net "$r/metainfo/br.com.kemst.KemSt.metainfo.xml"
confere "a entrada do menu abre ProjetoKemSt, que o pacote põe no PATH" \
  contem "$r/applications/br.com.kemst.KemSt.desktop" "Exec=ProjetoKemSt"
confere "a entrada e o ícone têm o mesmo nome" \
  contem "$r/applications/br.com.kemst.KemSt.desktop" "Icon=br.com.kemst.KemSt"
for s in 16 32 48 64 128 256; do
  confere "ícone ${s}x${s} é PNG ${s}x${s}" \
    grep -q "PNG image data, $s x $s" <<< "$(file "$r/icons/hicolor/${s}x${s}/apps/br.com.kemst.KemSt.png")"
done

# the manual and the completion say what kemst --help says: every command is in both
"$build/bin/kemst" --help 2> /dev/null | awk '/^Comandos:/ {d = 1; next} d && /^[^ ]/ {d = 0} d && /^  [^ ]/ {print $1}' > "$t/comandos"
confere "kemst --help lista comandos" test -s "$t/comandos"
MANWIDTH=200 man -l "$r/man/man1/kemst.1.gz" 2> "$t/man.err" > "$t/man.txt" || true
confere "página de manual sem avisos" test ! -s "$t/man.err"
completar() { # palavras já digitadas... -> completions, one per line
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kemst; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$r/bash-completion/completions/kemst" "$@"
}
completar kemst "" > "$t/completa"
while read -r c; do
  confere "manual descreve $c" grep -qE "^ {1,4}$c\$" "$t/man.txt"
  confere "completar oferece $c" contem "$t/completa" "$c"
  "$build/bin/kemst" "$c" --help 2> /dev/null | head -n 1 > "$t/resumo"
  confere "manual traz o texto da ajuda de $c" grep -qF -- "$(cat "$t/resumo")" "$t/man.txt"
done < "$t/comandos"
confere "completar as opções de um comando" test "$(completar kemst relatorio --des)" = "--destino"
exit "$falhou"
