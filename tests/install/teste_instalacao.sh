#!/usr/bin/env bash
# cmake --install of a built tree into a temporary root (DESTDIR): the programs, the two
# plug-in libraries, the Firebird root and its pristine copy, the delivered database, the
# links on the PATH; never a data folder nor a test database.
#   teste_instalacao.sh PASTA_DO_BUILD
set -euo pipefail
build="$1"
t="$(mktemp -d)"
trap 'rm -rf "$t"' EXIT
falhou=0
confere() { # descrição, comando...
  local d="$1"; shift
  if "$@"; then echo "ok: $d"; else echo "FALHOU: $d"; falhou=1; fi
}

DESTDIR="$t/raiz" cmake --install "$build" --prefix /opt/kemst > "$t/log"
prefixo="$t/raiz/opt/kemst"
p="$(dirname "$(find "$prefixo" -name ProjetoKemSt -type f | head -n 1)")"
confere "uma pasta dos programas" test -d "$p"
for f in ProjetoKemSt pRenovo kemst; do confere "$f executável" test -x "$p/$f" -a -f "$p/$f"; done
for f in DllInscE32.so GerarMidiaQXD.so; do confere "$f" test -f "$p/$f"; done
confere "raiz do Firebird" test -f "$p/firebird/firebird.conf" -a -f "$p/firebird/intl/fbintl.conf"
confere "raiz com os plug-ins do sistema por ligação" test -L "$p/firebird/plugins"
confere "cópia intacta da raiz" cmp -s "$p/firebird/firebird.conf" "$p/FBInstall/firebird/firebird.conf"
confere "banco entregue" cmp -s "$p/banco/KEMST.fdb" "$build/bin/banco/KEMST.fdb"
confere "banco entregue só para leitura dos outros" test "$(stat -c %a "$p/banco/KEMST.fdb")" = 644
confere "sem banco de teste" test ! -e "$p/banco/KEMST_antigo.fdb"
confere "nenhum dado de usuário" test -z "$(find "$prefixo" \( -name Dados -o -name Backup -o -name Arquivos \
  -o -name DiagLOG.txt -o -name .kemst-instalado -o -name 'TempFile*' \) -print)"
confere "só uma árvore de programas" test "$(find "$prefixo" -name ProjetoKemSt -type f | wc -l)" = 1
for f in ProjetoKemSt kemst; do
  confere "bin/$f leva à pasta dos programas" test "$(readlink -f "$prefixo/bin/$f")" = "$(readlink -f "$p/$f")"
done
confere "kemst instalado responde a versão" \
  test "$("$prefixo/bin/kemst" --version 2>&1)" = "$("$build/bin/kemst" --version 2>&1)"
confere "pRenovo instalado responde a versão" \
  test "$("$p/pRenovo" --version)" = "$("$build/bin/pRenovo" --version)"

# installing again over it (an upgrade) keeps working
DESTDIR="$t/raiz" cmake --install "$build" --prefix /opt/kemst > "$t/log2"
confere "reinstalação" test -x "$prefixo/bin/kemst"
exit "$falhou"
