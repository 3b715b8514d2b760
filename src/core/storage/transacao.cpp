#include "storage/transacao.h"

#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "storage/interacao.h"

#include <ibase.h>
#include <iberror.h>

#include <cstdio>
#include <exception>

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

namespace {

// Says a rollback that failed (Firebird's text in falha); always false.
bool dizerFalhaAoDesfazer(const QString &falha, Interacao *interacao) noexcept
{
    try {
        const QString texto = mensagemFalhaAoDesfazer(falha);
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

// The text of a failure being handled, never throwing.
QString textoDaFalha(std::exception_ptr p) noexcept
{
    try {
        try {
            std::rethrow_exception(p);
        } catch (const std::exception &e) {
            return textoDe(e);
        } catch (...) {
            return QStringLiteral("erro desconhecido");
        }
    } catch (...) {
        return QString();
    }
}

} // namespace

bool desfazerTransacao(TDMKEMST &dm, Interacao *interacao) noexcept
{
    const std::optional<QString> falha = falhaAoDesfazer(dm);
    return !falha || dizerFalhaAoDesfazer(*falha, interacao);
}

Transacao::Transacao(TDMKEMST &dm, Interacao *interacao)
    : dm_(dm), interacao_(interacao), quedas_(dm.quedasDeConexao())
{
    if (dm_.emTransacao()) {
        // a name of its own: a guard made inside another one keeps the outer savepoint
        static int contador = 0;
        ponto_ = std::make_unique<PontoSalvamento>(dm_, QStringLiteral("KEMST_UNIDADE_%1").arg(++contador), interacao_);
    }
}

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
        desfazer();
}

// A commit ends every savepoint of the transaction (work of the unit that committed on
// its way ends it already): the savepoint is not released by a statement of its own.
void Transacao::commit()
{
    exigirConexaoInteira();
    dm_.commit();
    concluida_ = true;
    if (ponto_)
        ponto_->encerradoPeloCommit();
}

void Transacao::commitRetaining()
{
    exigirConexaoInteira();
    dm_.commitRetaining();
    concluida_ = true;
    if (ponto_)
        ponto_->encerradoPeloCommit();
}

bool Transacao::desfazer()
{
    concluida_ = true;
    if (!ponto_)
        return desfazerTransacao(dm_, interacao_);
    try {
        ponto_->desfazer(); // back to the savepoint, or the whole transaction when it is gone
        return true;
    } catch (...) {
        // not even the whole transaction could be rolled back: said, never thrown
        return dizerFalhaAoDesfazer(textoDaFalha(std::current_exception()), interacao_);
    }
}

PontoSalvamento::PontoSalvamento(TDMKEMST &dm, const QString &nome, Interacao *interacao)
    : dm_(dm), nome_(nome), interacao_(interacao)
{
    dm_.conexao().executarDireto(QStringLiteral("SAVEPOINT ") + nome_);
}

PontoSalvamento::~PontoSalvamento()
{
    if (concluido_)
        return;
    try {
        desfazer();
    } catch (...) {
        // the whole transaction could not be rolled back either: said, the caller's own
        // failure goes on
        dizerFalhaAoDesfazer(textoDaFalha(std::current_exception()), interacao_);
    }
}

void PontoSalvamento::manter()
{
    dm_.conexao().executarDireto(QStringLiteral("RELEASE SAVEPOINT ") + nome_);
    concluido_ = true;
}

bool PontoSalvamento::desfazer()
{
    concluido_ = true;
    try {
        dm_.conexao().executarDireto(QStringLiteral("ROLLBACK TO SAVEPOINT ") + nome_);
        dm_.conexao().executarDireto(QStringLiteral("RELEASE SAVEPOINT ") + nome_);
        return true;
    } catch (const std::exception &) {
        // the savepoint is gone: only the whole transaction can take the work back
    }
    dm_.rollback();
    return false;
}

} // namespace kemst
