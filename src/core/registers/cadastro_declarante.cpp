/*
 * Moves a declarant between the stored row and the entry window's text, keyed by CPF alone.
 * paraEntrada pads stored numbers back into text, and verificarDeclarante returns the first
 * failing check. paraRegistro strips punctuation and trims the text. SalvarDeclarante updates or
 * inserts in one transaction, ExcluirDeclarantes deletes each confirmed CPF in its own
 * transaction, and cpfCompletoParaBusca tells whether typed text can be searched as a whole CPF.
 */
#include "registers/cadastro_declarante.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "comum/identificadores.h"
#include "storage/transacao.h"

#include <tuple>

namespace kemst {

namespace {

const QString Atencao = QStringLiteral("Atenção");

Falha<CampoDeclarante> falha(const QString &msg, CampoDeclarante campo) { return falhaAtencao(msg, campo); }

bool vazio(const QString &t) { return t.trimmed().isEmpty(); }

std::optional<qint64> numeroOpcional(const QString &t)
{
    const QString s = t.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString textoOpcional(const std::optional<qint64> &v) { return v ? QString::number(*v) : QString(); }

} // namespace

EntradaDeclarante paraEntrada(const Declarante &d)
{
    EntradaDeclarante e;
    // The stored integer has lost any leading zeros, so it goes through PreencherZeros to 11
    // places.
    e.cpf = PreencherZeros(QString::number(d.cpf), QStringLiteral("E"), 11);
    e.nome = d.nome;
    e.cargo = d.cargo;
    // area codes have two digits (an imported "0000" is stored as 0 and shown "00")
    e.dddFone = QString::number(d.dddFone).rightJustified(2, u'0');
    e.fone = textoOpcional(d.nroFone);
    // Unlike the phone's area code, the fax's may be absent, and then it shows empty.
    e.dddFax = d.dddFax ? QString::number(*d.dddFax).rightJustified(2, u'0') : QString();
    e.fax = textoOpcional(d.nroFax);
    e.email = d.email;
    return e;
}

std::optional<Falha<CampoDeclarante>> verificarDeclarante(const EntradaDeclarante &e)
{
    // Only name, cargo and e-mail go through recusarNaoGravavel, and a refusal there comes before
    // every other check.
    for (const auto &[texto, nome, campo] : {std::tuple{&e.nome, QStringLiteral("Nome"), CampoDeclarante::Nome},
                                             std::tuple{&e.cargo, QStringLiteral("Cargo"), CampoDeclarante::Cargo},
                                             std::tuple{&e.email, QStringLiteral("E-Mail"), CampoDeclarante::Email}})
        if (auto f = recusarNaoGravavel(*texto, nome, campo))
            return f;
    // Order: CPF, name, cargo and phone number must be filled, then the CPF is validated, then the
    // e-mail, then the phone's area code must be filled.
    if (vazio(e.cpf))
        return falha(QStringLiteral("O campo CPF deve ser preenchido. Verifique e tente novamente.     "), CampoDeclarante::CPF);
    if (vazio(e.nome))
        return falha(QStringLiteral("O campo Nome deve ser preenchido. Verifique e tente novamente.     "), CampoDeclarante::Nome);
    if (vazio(e.cargo))
        return falha(QStringLiteral("O campo Cargo deve ser preenchido. Verifique e tente novamente.     "),
                     CampoDeclarante::Cargo);
    if (vazio(e.fone))
        return falha(QStringLiteral("O campo Telefone deve ser preenchido. Verifique e tente novamente.     "),
                     CampoDeclarante::Fone);
    if (!ValidaCPF(e.cpf))
        return falha(QStringLiteral("O CPF está incorreto. Verifique e tente novamente.     "), CampoDeclarante::CPF);
    // This runs on every entry, a blank e-mail included, so ValidaEmail alone decides whether an
    // e-mail is required.
    if (!ValidaEmail(e.email))
        return falha(QStringLiteral("E-Mail Incorreto. Verifique e tente novamente.     "), CampoDeclarante::Email);
    // The phone's area code column holds no absent value: without it the row could not
    // be written, so it is asked for like the number.
    if (vazio(e.dddFone))
        return falha(QStringLiteral("O campo Telefone deve ser preenchido. Verifique e tente novamente.     "),
                     CampoDeclarante::DDDFone);
    return std::nullopt;
}

Declarante paraRegistro(const EntradaDeclarante &e)
{
    Declarante d;
    // Dots and the dash are removed, so "123.456.789-09" becomes 12345678909.
    d.cpf = semCaracteres(e.cpf, QStringLiteral(".-")).trimmed().toLongLong();
    // Name, cargo and e-mail are stored trimmed.
    d.nome = e.nome.trimmed();
    d.cargo = e.cargo.trimmed();
    // A blank or unreadable area code becomes 0, because the column takes no absent value; a blank
    // one has already been refused by verificarDeclarante.
    d.dddFone = numeroOpcional(e.dddFone).value_or(0);
    d.nroFone = numeroOpcional(semCaracteres(e.fone, QStringLiteral("-")));
    d.dddFax = numeroOpcional(e.dddFax);
    d.nroFax = numeroOpcional(semCaracteres(e.fax, QStringLiteral("-")));
    d.email = e.email.trimmed();
    return d;
}

ResultadoGravacao<CampoDeclarante> SalvarDeclarante(TDMKEMST &dm, const EntradaDeclarante &e)
{
    if (auto f = verificarDeclarante(e))
        return f;
    const Declarante d = paraRegistro(e);
    try {
        Transacao t(dm);
        // The CPF alone decides between update and insert, inside the same transaction as the
        // write.
        if (dm.declExists(d.cpf))
            dm.declUpdate(d);
        else
            dm.declInsert(d);
        t.commit();
        return std::nullopt;
    } catch (const banco::ErroBanco &erro) {
        // The engine's message text picks the case: a key violation means the declarant already
        // exists, and anything else is shown with the engine's text appended.
        if (erro.texto().contains(u"VIOLATION OF PRIMARY OR UNIQUE KEY", Qt::CaseInsensitive))
            return Falha<CampoDeclarante>{QStringLiteral("Declarante já cadastrado. Verifique e tente novamente.     "),
                                          Atencao, Icone::Aviso, CampoDeclarante::Nenhum};
        return Falha<CampoDeclarante>{QStringLiteral("Não foi possível completar a transação. Os dados do Declarante "
                                                     "não foram salvos.     \rErro: ")
                                          + erro.texto(),
                                      Atencao, Icone::Erro, CampoDeclarante::Nenhum};
    }
}

bool ExcluirDeclarantes(TDMKEMST &dm, Interacao &i, const QVector<qint64> &selecionados)
{
    // With nothing selected, an information message is shown and false tells the caller that
    // nothing ran.
    if (selecionados.isEmpty()) {
        i.informacao(Atencao, msgdeclarante::NenhumSelecionado);
        return false;
    }
    if (!i.perguntaNao(QStringLiteral("Confirmação"),
                    QString::number(selecionados.size()) + QStringLiteral(" Declarante(s) selecionada(s). Deseja excluir?    ")))
        return false;
    for (qint64 cpf : selecionados) {
        try {
            // Each CPF gets its own transaction. A CPF with no row is skipped without a commit,
            // and a failure leaves the earlier deletions committed.
            Transacao t(dm, &i);
            if (dm.declExists(cpf)) {
                dm.declDelete(cpf);
                t.commit();
            }
        } catch (const banco::ErroBanco &erro) {
            // A foreign-key violation means another row still refers to this declarant; the loop
            // then goes on to the next CPF.
            if (erro.texto().contains(u"VIOLATION OF FOREIGN KEY", Qt::CaseInsensitive))
                i.erro(QStringLiteral("Erro"), QStringLiteral("Não é possível excluir um Declarante associado a uma KEM-ST.     "));
            else
                i.erro(QStringLiteral("Erro"), msgdeclarante::ImpossivelTransacao + erro.texto());
        }
    }
    // Returns true once the user has confirmed, even when every deletion failed.
    return true;
}

// Only text of exactly 11 characters with no dot counts: "12345678909" does, while
// "123.456.789-09" (14 characters) does not.
bool cpfCompletoParaBusca(const QString &texto) { return texto.size() == 11 && !texto.contains(u'.'); }

} // namespace kemst
