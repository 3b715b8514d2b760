#include "storage/transacao.h"

#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"

#include <ibase.h>
#include <iberror.h>

#include <cstdio>

namespace kemst {

namespace {

QString textoDe(const std::exception &e)
{
    if (const auto *b = dynamic_cast<const banco::ErroBanco *>(&e))
        return b->texto();
    return QString::fromUtf8(e.what());
}

void escreverNoErroPadrao(const QString &texto) noexcept
{
    try {
        QString linha = texto;
        linha.replace(u'\r', u'\n');
        linha += u'\n';
        std::fputs(linha.toLocal8Bit().constData(), stderr);
    } catch (...) {
        std::fputs("Não foi possível desfazer a transação.\n", stderr);
    }
    std::fflush(stderr);
}

QString mensagemFalhaAoDesfazer(const QString &erro)
{
    return QStringLiteral("Não foi possível desfazer a transação.\r\rErro: ") + erro;
}

} // namespace

std::optional<QString> falhaAoDesfazer(TDMKEMST &dm) noexcept
{
    try {
        try {
            dm.rollback();
            return std::nullopt;
        } catch (const std::exception &e) {
            return textoDe(e);
        } catch (...) {
            return QStringLiteral("erro desconhecido");
        }
    } catch (...) {
        // not even the text could be made
        return QString();
    }
}

bool desfazerTransacao(TDMKEMST &dm, Interacao *interacao) noexcept
{
    const std::optional<QString> falha = falhaAoDesfazer(dm);
    if (!falha)
        return true;
    try {
        const QString texto = mensagemFalhaAoDesfazer(*falha);
        Interacao *i = interacao ? interacao : interacaoPadrao();
        if (!i) {
            escreverNoErroPadrao(texto);
            return false;
        }
        try {
            i->erro(QStringLiteral("Erro"), texto);
        } catch (...) {
            // the box itself failed: the text still goes out
            escreverNoErroPadrao(texto);
        }
    } catch (...) {
        std::fputs("Não foi possível desfazer a transação.\n", stderr);
    }
    return false;
}

Transacao::Transacao(TDMKEMST &dm, Interacao *interacao) : dm_(dm), interacao_(interacao), quedas_(dm.quedasDeConexao()) {}

void Transacao::exigirConexaoInteira() const
{
    if (dm_.quedasDeConexao() != quedas_)
        throw banco::ErroBanco(QStringLiteral("a conexão caiu durante a operação e foi aberta de novo; o que foi gravado "
                                              "antes da queda se perdeu"),
                               QStringLiteral("commit"), isc_lost_db_connection);
}

Transacao::~Transacao()
{
    if (!concluida_)
        desfazerTransacao(dm_, interacao_);
}

void Transacao::commit()
{
    exigirConexaoInteira();
    dm_.commit();
    concluida_ = true;
}

void Transacao::commitRetaining()
{
    exigirConexaoInteira();
    dm_.commitRetaining();
    concluida_ = true;
}

bool Transacao::desfazer()
{
    concluida_ = true;
    return desfazerTransacao(dm_, interacao_);
}

} // namespace kemst
