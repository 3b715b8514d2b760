#include "declaration/selecao_declaracoes.h"

#include "storage/dmkemst.h"
#include "storage/firebird.h"
#include "storage/interacao.h"
#include "storage/transacao.h"

namespace kemst {

namespace {

QString textoDe(const std::exception &e)
{
    if (auto *b = dynamic_cast<const banco::ErroBanco *>(&e))
        return b->texto();
    return QString::fromUtf8(e.what());
}

} // namespace

int excluirDeclaracoes(TDMKEMST &dm, const QVector<ChaveDeclaracao> &chaves, Interacao &i)
{
    int excluidas = 0;
    for (const ChaveDeclaracao &c : chaves) {
        try {
            Transacao t(dm, &i);
            if (dm.kemstExists(c)) {
                dm.kemstDelete(c);
                t.commit();
                ++excluidas;
            }
        } catch (const std::exception &e) {
            i.erro(QStringLiteral("Erro"), QStringLiteral("Impossível completar a Transação: \r\r") + textoDe(e));
        }
    }
    return excluidas;
}

} // namespace kemst
