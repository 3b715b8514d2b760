#include "validation/validacao_selecao.h"

#include "storage/dmkemst.h"
#include "storage/interacao.h"
#include "storage/mensagens_banco.h"
#include "storage/transacao.h"
#include "validation/regras.h"

namespace kemst {

namespace {

QString textoDe(const std::exception &e)
{
    if (auto *b = dynamic_cast<const banco::ErroBanco *>(&e))
        return b->texto();
    return QString::fromUtf8(e.what());
}

bool conexaoPerdida(const std::exception &e)
{
    auto *b = dynamic_cast<const banco::ErroBanco *>(&e);
    return b && classificarFalha(b->codigo(), b->texto()) == FalhaDeConexao::ConexaoPerdida;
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
            bool existe = false, inconsistente = false;
            if (const auto d = dm.kemstSelect(c)) {
                existe = true;
                inconsistente = ValidaGuia(dm, c, d->cpfDeclarante, &i);
            }
            t.commit();
            // counted only once its findings are stored
            if (existe)
                ++r.validadas;
            if (inconsistente)
                r.inconsistentes << c;
        } catch (const std::exception &e) {
            ++r.falhas;
            if (conexaoPerdida(e)) {
                r.conexaoPerdida = true;
                r.naoIniciadas = int(total - k - 1);
                i.erro(QStringLiteral("Erro"), textoErroBanco(static_cast<const banco::ErroBanco &>(e), CaminhoBanco)
                                                   + QStringLiteral("\r\rA validação foi interrompida."));
                p.passo(k + 1, total);
                break;
            }
            i.erro(QStringLiteral("Erro"), textoDe(e));
        }
        p.passo(k + 1, total);
        p.eventos();
    }
    return r;
}

} // namespace kemst
