/*
 * Registers two main-window commands, "gerarArquivo" and "exportarGuias". Each one opens the
 * generation or export list window over the main window, and does nothing when DMKEMST() yields no
 * data module.
 */
#include "gui/transmission/instalar_transmissao.h"

#include "storage/dmkemst.h"
#include "gui/app/ganchos.h"
#include "gui/transmission/janela_guias.h"
#include "gui/app/janela_principal.h"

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
