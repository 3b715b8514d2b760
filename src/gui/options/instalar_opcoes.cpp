#include "gui/options/instalar_opcoes.h"

#include "storage/dmkemst.h"
#include "gui/app/ganchos.h"
#include "gui/app/janela_principal.h"
#include "gui/options/opcoes_janela.h"

namespace kemst {

void instalarOpcoes()
{
    ganchosPrincipal().comandos[QStringLiteral("opcoes")] = [](TfrmMain &m) { abrirOpcoes(DMKEMST(), &m); };
}

} // namespace kemst
