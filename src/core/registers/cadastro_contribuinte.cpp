/*
 * Moves a taxpayer between the stored row and the entry window's text, checks the text, and writes
 * or deletes rows in transactions. paraEntrada fills the window, and verificarContribuinte returns
 * the first failing check. paraRegistro turns the text back into a row, and SalvarContribuinte
 * runs both before an update or insert keyed by favoured state and registration.
 * ExcluirContribuintes asks once, then deletes key by key and reports each database error through
 * Interacao without stopping.
 */
#include "registers/cadastro_contribuinte.h"

#include <tuple>

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "comum/identificadores.h"
#include "storage/transacao.h"

namespace kemst {

namespace {

const QString Atencao = QStringLiteral("Atenção");

Falha<CampoContribuinte> falha(const QString &msg, CampoContribuinte campo) { return falhaAtencao(msg, campo); }

bool vazio(const QString &t) { return t.trimmed().isEmpty(); }

// Blank text and text that toLongLong cannot read both give no value, so "12a" becomes absent
// rather than an error.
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

EntradaContribuinte paraEntrada(const Contribuinte &c)
{
    EntradaContribuinte e;
    e.uffav = SiglaDaUF(c.uffav);
    e.cgcte = c.cgcte;
    // The stored integer has lost any leading zeros, so it goes through PreencherZeros to 14
    // places before it is shown.
    e.cnpj = PreencherZeros(QString::number(c.cnpj), QStringLiteral("E"), 14);
    e.nome = c.nome;
    e.endereco = c.endereco;
    e.municipio = c.municipio;
    e.uf = SiglaDaUF(c.uf);
    e.cep = c.cep ? PreencherZeros(QString::number(*c.cep), QStringLiteral("E"), 8) : QString();
    // The area code is right-justified to two digits: a stored 5 shows as "05", and an absent one
    // shows empty.
    e.ddd = c.dddFone ? QString::number(*c.dddFone).rightJustified(2, u'0') : QString();
    e.fone = textoOpcional(c.nroFone);
    return e;
}

std::optional<Falha<CampoContribuinte>> verificarContribuinte(const EntradaContribuinte &e)
{
    // Each of these texts first goes through recusarNaoGravavel, and a refusal there wins over
    // every check below, including the emptiness checks.
    for (const auto &[texto, nome, campo] : {std::tuple{&e.cgcte, QStringLiteral("Inscrição Estadual"), CampoContribuinte::CGCTE},
                                             std::tuple{&e.nome, QStringLiteral("Razão Social"), CampoContribuinte::Nome},
                                             std::tuple{&e.endereco, QStringLiteral("Endereço"), CampoContribuinte::Endereco},
                                             std::tuple{&e.municipio, QStringLiteral("Município"), CampoContribuinte::Municipio}})
        if (auto f = recusarNaoGravavel(*texto, nome, campo))
            return f;
    // The fixed order checks the registration before the favoured state's emptiness, so the
    // registration is validated against whatever uffav holds.
    if (vazio(e.cgcte))
        return falha(QStringLiteral("O campo Inscrição Estadual deve ser preenchido. Verifique e tente novamente.     "),
                     CampoContribuinte::CGCTE);
    // A registration starting with "900" under favoured state "QX" skips validation. For example,
    // uffav "QX" with cgcte "900123" goes straight on to the favoured-state check.
    const bool isentoQX = e.uffav == u"QX" && e.cgcte.startsWith(u"900");
    if (!isentoQX) {
        bool valida = false;
        // A failure to load the validation data becomes an error with its own message and the
        // error icon, not an invalid registration.
        try {
            valida = ValidaInscricaoEstadual(e.cgcte, e.uffav);
        } catch (const ErroCargaInscricao &erro) {
            return Falha<CampoContribuinte>{erro.mensagem(), QStringLiteral("Erro"), Icone::Erro, CampoContribuinte::CGCTE};
        }
        if (!valida)
            return falha(QStringLiteral("Inscrição Estadual inválida para o Estado selecionado. Verifique e tente novamente.     "),
                         CampoContribuinte::CGCTE);
    }
    if (vazio(e.uffav))
        return falha(QStringLiteral("O campo UF Favorecida deve ser preenchido. Verifique e tente novamente.     "),
                     CampoContribuinte::UFFav);
    if (vazio(e.cnpj))
        return falha(QStringLiteral("O campo CNPJ deve ser preenchido. Verifique e tente novamente.     "),
                     CampoContribuinte::CNPJ);
    // The CNPJ is validated as typed, punctuation included; the punctuation is removed only in
    // paraRegistro.
    if (!ValidaCNPJ(e.cnpj))
        return falha(QStringLiteral("O CNPJ está incorreto. Verifique e tente novamente.     "), CampoContribuinte::CNPJ);
    if (vazio(e.nome))
        return falha(QStringLiteral("O campo Razao Social deve ser preenchido. Verifique e tente novamente.     "),
                     CampoContribuinte::Nome);
    if (vazio(e.endereco))
        return falha(QStringLiteral("O campo Endereço deve ser preenchido. Verifique e tente novamente.     "),
                     CampoContribuinte::Endereco);
    if (vazio(e.municipio))
        return falha(QStringLiteral("O campo Município deve ser preenchido. Verifique e tente novamente.     "),
                     CampoContribuinte::Municipio);
    if (vazio(e.uf))
        return falha(QStringLiteral("O campo UF deve ser preenchido. Verifique e tente novamente.     "), CampoContribuinte::UF);
    if (vazio(e.cep))
        return falha(QStringLiteral("O campo CEP deve ser preenchido. Verifique e tente novamente.     "),
                     CampoContribuinte::CEP);
    if (vazio(e.fone))
        return falha(QStringLiteral("O campo Telefone deve ser preenchido. Verifique e tente novamente.     "),
                     CampoContribuinte::Fone);
    return std::nullopt;
}

Contribuinte paraRegistro(const EntradaContribuinte &e)
{
    Contribuinte c;
    // States go back from abbreviation to code. Only the registration is trimmed; name, address
    // and city are stored as typed.
    c.uffav = CodigoDaUF(e.uffav);
    c.cgcte = e.cgcte.trimmed();
    // Dots, slashes and dashes are removed before conversion, so "12.345.678/0001-90" becomes
    // 12345678000190.
    c.cnpj = semCaracteres(e.cnpj, QStringLiteral("./-")).trimmed().toLongLong();
    c.nome = e.nome;
    c.endereco = e.endereco;
    c.municipio = e.municipio;
    c.uf = CodigoDaUF(e.uf);
    // Only the dash is removed: "90000-000" becomes 90000000. A blank CEP, area code or phone
    // number is stored as absent.
    c.cep = numeroOpcional(semCaracteres(e.cep, QStringLiteral("-")));
    c.dddFone = numeroOpcional(e.ddd);
    c.nroFone = numeroOpcional(semCaracteres(e.fone, QStringLiteral("-")));
    return c;
}

ResultadoGravacao<CampoContribuinte> SalvarContribuinte(TDMKEMST &dm, const EntradaContribuinte &e)
{
    if (auto f = verificarContribuinte(e))
        return f;
    const Contribuinte c = paraRegistro(e);
    try {
        Transacao t(dm);
        // The existence test, inside the same transaction as the write, decides between update and
        // insert.
        if (dm.contExists(c.uffav, c.cgcte))
            dm.contUpdate(c);
        else
            dm.contInsert(c);
        t.commit();
        return std::nullopt;
    } catch (const banco::ErroBanco &erro) {
        // The engine's message text picks the case: a key violation means the taxpayer already
        // exists, and anything else is shown with the engine's text appended.
        if (erro.texto().contains(u"VIOLATION OF PRIMARY OR UNIQUE KEY", Qt::CaseInsensitive))
            return Falha<CampoContribuinte>{QStringLiteral("Contribuinte já cadastrado. Verifique e tente novamente.     "),
                                            Atencao, Icone::Aviso, CampoContribuinte::Nenhum};
        return Falha<CampoContribuinte>{QStringLiteral("Não foi possível completar a transação. Os dados do Contribuinte "
                                                       "não foram salvos.     \rErro: ")
                                            + erro.texto(),
                                        Atencao, Icone::Erro, CampoContribuinte::Nenhum};
    }
}

bool ExcluirContribuintes(TDMKEMST &dm, Interacao &i, const QVector<ChaveContribuinte> &selecionados)
{
    // With nothing selected, an information message is shown and false tells the caller that
    // nothing ran.
    if (selecionados.isEmpty()) {
        i.informacao(Atencao, msgcontribuinte::NenhumSelecionado);
        return false;
    }
    if (!i.perguntaNao(QStringLiteral("Confirmação"),
                    QString::number(selecionados.size())
                        + QStringLiteral(" Contribuinte(s) selecionada(s). Deseja excluir?    ")))
        return false;
    for (const auto &k : selecionados) {
        try {
            // Each key gets its own transaction, so a failure on one key leaves the earlier
            // deletions committed.
            Transacao t(dm, &i);
            // A key whose row no longer exists is skipped without a message, and its transaction
            // ends without a commit.
            if (dm.contExists(k.first, k.second)) {
                dm.contDelete(k.first, k.second);
                t.commit();
            }
        } catch (const banco::ErroBanco &erro) {
            // A foreign-key violation means another row still refers to this taxpayer; any other
            // error shows the engine's text.
            if (erro.texto().contains(u"VIOLATION OF FOREIGN KEY", Qt::CaseInsensitive))
                i.erro(QStringLiteral("Erro"),
                       QStringLiteral("Não é possível excluir um Contribuinte associado a uma KEM-ST.     "));
            else
                i.erro(QStringLiteral("Erro"), msgcontribuinte::ImpossivelTransacao + erro.texto());
        }
    }
    // Returns true once the user has confirmed, even when every deletion failed.
    return true;
}

} // namespace kemst
