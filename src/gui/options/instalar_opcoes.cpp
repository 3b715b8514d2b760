#include "instalar_opcoes.h"

#include "dmkemst.h"
#include "ganchos.h"
#include "janela_principal.h"
#include "opcoes_janela.h"

namespace kemst {

void instalarOpcoes()
{
    ganchosPrincipal().comandos[QStringLiteral("opcoes")] = [](TfrmMain &m) { abrirOpcoes(DMKEMST(), &m); };
}

} // namespace kemst
