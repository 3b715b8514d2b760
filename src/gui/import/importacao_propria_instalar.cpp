#include "importacao_propria_instalar.h"

#include "dmkemst.h"
#include "ganchos.h"
#include "importacao_propria_janela.h"
#include "janela_principal.h"

namespace kemst {

void instalarImportacaoPropria()
{
    ganchosPrincipal().comandos[QStringLiteral("importarProprio")] = [](TfrmMain &m) {
        if (TDMKEMST *dm = DMKEMST())
            abrirImportacaoPropria(*dm, &m);
    };
}

} // namespace kemst
