/*
 * Registers the "importarProprio" command, which opens the own-system import dialog over the main
 * window only when the data module exists.
 */
#include "gui/import/importacao_propria_instalar.h"

#include "storage/dmkemst.h"
#include "gui/app/ganchos.h"
#include "gui/import/importacao_propria_janela.h"
#include "gui/app/janela_principal.h"

namespace kemst {

void instalarImportacaoPropria()
{
    ganchosPrincipal().comandos[QStringLiteral("importarProprio")] = [](TfrmMain &m) {
        if (TDMKEMST *dm = DMKEMST())
            abrirImportacaoPropria(*dm, &m);
    };
}

} // namespace kemst
