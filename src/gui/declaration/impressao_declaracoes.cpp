#include "gui/declaration/impressao_declaracoes.h"

#include "gui/comum/campos.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"
#include "gui/reports/impressao_relatorios.h"
#include "gui/reports/visualizador_relatorio.h"

namespace kemst {

bool ImprimirDeclaracoes(TDMKEMST &dm, const QVector<ChaveDeclaracao> &chaves, bool previa, Interacao &i,
                         int quantidadeSelecionada)
{
    if (chaves.isEmpty() || (chaves.size() == 1 && chaves.first().gcgcte.isEmpty())) {
        i.informacao(QStringLiteral("Atenção"), QStringLiteral("Nenhuma KEM-ST Selecionada. Não é possível continuar.   "));
        return false;
    }
    if (!previa
        && !i.pergunta(QStringLiteral("Pergunta"),
                       QString::number(quantidadeSelecionada) + QStringLiteral(" KEM-ST selecionada(s). Deseja Imprimir?   ")))
        return false;
    QVector<ChaveDeclaracao> existentes;
    for (const ChaveDeclaracao &c : chaves)
        if (dm.kemstExists(c))
            existentes << c;
    relatorioDeclaracoes(dm, existentes, previa, i);
    return !existentes.isEmpty();
}

} // namespace kemst
