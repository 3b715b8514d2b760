#include "selecao_declaracoes.h"

#include "dmkemst.h"
#include "interacao.h"
#include "regras.h"
#include "transacao.h"

namespace kemst {

namespace {

QString textoDe(const std::exception &e)
{
    if (auto *b = dynamic_cast<const banco::ErroBanco *>(&e))
        return b->texto();
    return QString::fromUtf8(e.what());
}

} // namespace

ResultadoValidacaoSelecao validarDeclaracoes(TDMKEMST &dm, const QVector<ChaveDeclaracao> &chaves, Interacao &i,
                                             Progresso &p)
{
    ResultadoValidacaoSelecao r;
    const qint64 total = chaves.size();
    p.passo(0, total);
    for (qint64 k = 0; k < total; ++k) {
        const ChaveDeclaracao &c = chaves[k];
        try {
            Transacao t(dm, &i);
            if (const auto d = dm.kemstSelect(c)) {
                ++r.validadas;
                if (ValidaGuia(dm, c, d->cpfDeclarante, &i))
                    r.inconsistentes << c;
            }
            t.commit();
        } catch (const std::exception &e) {
            i.erro(QStringLiteral("Erro"), textoDe(e));
        }
        p.passo(k + 1, total);
        p.eventos();
    }
    return r;
}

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
