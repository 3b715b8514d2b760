#include "instalar_transmissao.h"

#include "dmkemst.h"
#include "ganchos.h"
#include "janela_guias.h"
#include "janela_principal.h"

namespace kemst {

void instalarJanelasTransmissao()
{
    GanchosPrincipal &g = ganchosPrincipal();
    g.comandos[QStringLiteral("gerarArquivo")] = [](TfrmMain &m) {
        if (TDMKEMST *dm = DMKEMST())
            abrirGeracao(*dm, &m);
    };
    g.comandos[QStringLiteral("exportarGuias")] = [](TfrmMain &m) {
        if (TDMKEMST *dm = DMKEMST())
            abrirExportacao(*dm, &m);
    };
}

} // namespace kemst
