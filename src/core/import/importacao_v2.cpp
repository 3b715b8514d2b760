/*
 * Imports the tables of a version-2 installation into the database: declarers, taxpayers, then the
 * declarations with their due dates and annex lines, and finally the validation of the
 * declarations read. importarV2 refuses early when no option is chosen, the folder holds none of
 * the tables or a table header is bad; it then commits open work and runs Execucao's steps in
 * order inside a lock wait and a batched-write guard. Execucao keeps the result r, the list guias_
 * that the declaration step fills and the due-date and validation steps walk, and one
 * unreadable-record counter reused by each table it reads. A stop asked in any step skips every
 * later step; a failed step does not. localizarDadosV2 finds the folder through the installation's
 * ini file in the Windows folder.
 */
#include "import/importacao_v2.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "storage/espera_travas.h"
#include "import/gravacao_lote.h"
#include "import/importacao_v2_dbf.h"
#include "import/importacao_v2_registros.h"
#include "storage/interacao.h"
#include "platform/pedido_parada.h"
#include "storage/pastas.h"
#include "validation/regras_validacao.h"
#include "storage/texto1252.h"
#include "storage/transacao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace kemst::importacao::v2 {

namespace {

const QString Atencao = QStringLiteral("Atenção");

// Gives the database or read error's own text when the exception is one of those, else what() read
// as UTF-8; every message box and result list takes its text from here.
QString textoFalha(const std::exception &e)
{
    if (auto *b = dynamic_cast<const banco::ErroBanco *>(&e))
        return b->texto();
    if (auto *l = dynamic_cast<const ErroLeitura *>(&e))
        return l->texto();
    return QString::fromUtf8(e.what());
}

// Found by text, case ignored. It marks a row whose declarer, taxpayer or declaration is not in
// the database: gravarGuia then creates the declarer and taxpayer, while due dates and annex lines
// are left out without a box.
bool violacaoChaveEstrangeira(const std::exception &e)
{
    auto *b = dynamic_cast<const banco::ErroBanco *>(&e);
    return b && b->texto().toUpper().contains(QStringLiteral("VIOLATION OF FOREIGN KEY"));
}

// One record of the validation list: the declaration's key and the declarer's CPF as read.
struct GuiaLida {
    // Zero-based index in the declaration table; vencimentos re-reads the due dates from this
    // record and places the bar at registro + 1.
    int registro;
    ChaveDeclaracao chave;
    // Text of the declarer field of the record, passed to consisteDeclarante during the
    // validation.
    QString cpf;
};

// One import run. Each public step writes in the connection's open transaction and either commits
// or rolls back its own work before returning. declaracoes must run guiasDeclaracoes first,
// because guias_ is what the due-date and validation steps go through.
class Execucao {
public:
    Execucao(const QString &pasta, const OpcoesV2 &o, TDMKEMST &dm, RegrasValidacao &regras, Interacao &i, Progresso &p)
        : pasta_(pasta), o_(o), dm_(dm), regras_(regras), i_(i), p_(p)
    {
    }

    // Public so that importarV2 can set executada, test interrompida between steps and return it.
    ResultadoV2 r;

    // All records of the declarer table in one transaction, committed after the loop: a new
    // declarer is inserted, an existing one updated only under sobrepor. The counters reach r only
    // after the commit, so a failed or stopped step leaves them at zero. With sobrepor, every
    // existing declarer counts as updated, whether or not a field changed.
    void declarantes()
    {
        p_.linha(QStringLiteral("Importanto Cadastro de Declarantes..."));
        // Declared outside the try so that a failure can reset the bar to 0 of total; it stays 0
        // when the table did not open.
        int total = 0;
        try {
            TabelaDbf t(caminho(TabelaDeclarantes));
            const CamposDeclaran c(t);
            total = t.registros();
            int incluidos = 0, atualizados = 0;
            p_.passo(0, total);
            for (int k = 0; k < total; ++k) {
                // Throws ParadaPedida when a stop was asked; the catch below rolls back every
                // record of this step.
                parada::verificar();
                // Deleted records are skipped but still move the bar.
                if (!t.apagado(k)) {
                    const DeclaranteV2 d = lerDeclarante(t, c, k);
                    const QString quem = QStringLiteral("o declarante de CPF ") + QString::number(d.cpf);
                    if (incluirSeAusente(
                            quem, [&] { return ExisteDeclarante(dm_, d.cpf); }, [&] { incluirDeclarante(dm_, d); })) {
                        ++incluidos;
                    } else if (o_.sobrepor) {
                        // Lock conflicts become ConflitoCadastro here, so the box names this
                        // declarer instead of giving the raw database text.
                        gravarCadastro(quem, [&] { atualizarDeclaranteSeMudou(dm_, d); });
                        ++atualizados;
                    }
                }
                avancar(k + 1, total);
            }
            dm_.commit();
            r.declarantesIncluidos = incluidos;
            r.declarantesAtualizados = atualizados;
        } catch (const parada::ParadaPedida &) {
            desfazer();
            interromper(QStringLiteral("o passo Declarantes foi desfeito por inteiro (ele grava tudo de uma vez); os passos "
                                       "seguintes não foram executados."));
        } catch (const std::exception &e) {
            // Any failure, a register conflict or a read error included, rolls back the whole step
            // through falhaDaEtapa; the next steps still run.
            falhaDaEtapa(e, QStringLiteral("Erro ao importar Cadastro de Declarantes. Erro: "),
                         QStringLiteral("Erro ao importar Cadastro de Declarantes"), total);
        }
    }

    // Same pattern as declarantes, for the taxpayer table, with existence looked up by uffav and
    // cgcte.
    void contribuintes()
    {
        p_.linha(QStringLiteral("Importanto Cadastro de Contribuintes..."));
        int total = 0;
        try {
            TabelaDbf t(caminho(TabelaContribuintes));
            const CamposSubstit c(t);
            total = t.registros();
            int incluidos = 0, atualizados = 0;
            p_.passo(0, total);
            for (int k = 0; k < total; ++k) {
                parada::verificar();
                if (!t.apagado(k)) {
                    const Contribuinte x = lerContribuinte(t, c, k);
                    const QString quem = QStringLiteral("o contribuinte de inscrição ") + x.cgcte;
                    if (incluirSeAusente(
                            quem, [&] { return dm_.contExists(x.uffav, x.cgcte); }, [&] { dm_.contInsert(x); })) {
                        ++incluidos;
                    } else if (o_.sobrepor) {
                        gravarCadastro(quem, [&] { atualizarContribuinteSeMudou(dm_, x); });
                        ++atualizados;
                    }
                }
                avancar(k + 1, total);
            }
            dm_.commit();
            r.contribuintesIncluidos = incluidos;
            r.contribuintesAtualizados = atualizados;
        } catch (const parada::ParadaPedida &) {
            desfazer();
            interromper(QStringLiteral("o passo Contribuintes foi desfeito por inteiro (ele grava tudo de uma vez); os "
                                       "passos seguintes não foram executados."));
        } catch (const std::exception &e) {
            falhaDaEtapa(e, QStringLiteral("Erro ao importar Cadastro dos Contabilistas. Erro: "),
                         QStringLiteral("Erro ao importar Cadastro dos Contabilistas"), total);
        }
    }

    // Runs rows, due dates, annexes and validation in that order. The due dates need the open
    // table and its fields, so they are skipped when guiasDeclaracoes reset t; every later step is
    // skipped once a stop was asked. The table and its fields are owned here and created inside
    // guiasDeclaracoes.
    void declaracoes()
    {
        std::unique_ptr<TabelaDbf> t;
        std::unique_ptr<CamposKemst> c;
        guiasDeclaracoes(t, c);
        if (t && c && !r.interrompida)
            vencimentos(*t, *c);
        if (!r.interrompida)
            anexos();
        if (!r.interrompida)
            validacao();
    }

    // The run stops here: what was committed stays, texto says what was taken back.
    void interromper(const QString &texto)
    {
        // declaracoes and importarV2 test this flag to skip every later step.
        r.interrompida = true;
        r.desfeito = texto;
        p_.linha(QStringLiteral("Importação interrompida."));
    }

private:
    // The table file as acharArquivo finds it in the folder; when it finds nothing, the name
    // joined under the folder, so the step still has a path and reports the missing table itself.
    QString caminho(const char16_t *tabela) const
    {
        const QString nome = QString::fromUtf16(tabela);
        const QString achado = acharArquivo(pasta_, nome);
        return achado.isEmpty() ? QDir(pasta_).filePath(nome) : achado;
    }

    // Moves the bar and lets p_ handle its pending events after each record.
    void avancar(int atual, int total)
    {
        p_.passo(atual, total);
        p_.eventos();
    }

    // A rollback that fails (the connection went with the failure that brought us
    // here) is said, not thrown.
    void desfazer() { desfazerTransacao(dm_, &i_); }

    // A register row another user's work holds past the wait, or inserted meanwhile: said
    // as that user's work, not as a fault in the file.
    struct ConflitoCadastro : std::runtime_error {
        // quem names the row for the box, detalhe keeps the database text. Deriving from
        // std::runtime_error lets a step's std::exception handler catch it and falhaDaEtapa pick
        // it out with dynamic_cast.
        ConflitoCadastro(const QString &q, const QString &d) : std::runtime_error(d.toStdString()), quem(q), detalhe(d) {}
        QString quem, detalhe;
    };

    // A primary or unique key violation, recognised by the error text with case ignored.
    static bool chaveDuplicada(const banco::ErroBanco &x)
    {
        return x.texto().contains(QStringLiteral("PRIMARY OR UNIQUE KEY"), Qt::CaseInsensitive);
    }

    // Only an error whose code banco::conflitoDeTravas accepts becomes ConflitoCadastro; any other
    // database error is rethrown unchanged and other exceptions pass untouched.
    template <typename F>
    void gravarCadastro(const QString &quem, F &&f)
    {
        try {
            f();
        } catch (const banco::ErroBanco &x) {
            if (banco::conflitoDeTravas(x.codigo()))
                throw ConflitoCadastro(quem, x.texto());
            throw;
        }
    }

    // Inserts the row when absent; true when inserted. A row another user inserted in the
    // meantime counts as present.
    template <typename E, typename I>
    bool incluirSeAusente(const QString &quem, E &&existe, I &&incluir)
    {
        // An existing row never reaches the insert.
        if (existe())
            return false;
        try {
            gravarCadastro(quem, incluir);
            return true;
        } catch (const banco::ErroBanco &x) {
            if (!chaveDuplicada(x))
                throw;
            if (existe())
                return false;
            throw ConflitoCadastro(quem, x.texto());
        }
    }

    // Rolls back first so nothing of the step survives, then shows either the other-user text (for
    // ConflitoCadastro) or caixa plus the error text, resets the bar to 0 of total and appends the
    // same text to r.falhas. It does not set interrompida, so later steps still run.
    void falhaDaEtapa(const std::exception &e, const QString &caixa, const QString &status, int total,
                      const QString &titulo = QStringLiteral("Atenção"))
    {
        desfazer();
        const auto *conflito = dynamic_cast<const ConflitoCadastro *>(&e);
        const QString texto = conflito ? QStringLiteral("Outro usuário está trabalhando com ") + conflito->quem
                                             + QStringLiteral(" neste momento. Nada deste passo da importação foi gravado: "
                                                              "tente novamente.\r\rDetalhe: ")
                                             + conflito->detalhe
                                       : caixa + textoFalha(e);
        i_.mensagem(titulo, texto, Icone::Erro);
        p_.linha(status);
        p_.passo(0, total);
        r.falhas << texto;
    }

    // The record number is stored one-based, k + 1, with the table name and the reason.
    void ignorar(const TabelaDbf &t, int k, const QString &motivo) { r.ignorados.push_back({t.nome(), k + 1, motivo}); }
    // A record left out: one the file could not give is only counted (contarIlegivel).
    void ignorar(const TabelaDbf &t, int k, const std::exception &e)
    {
        // Unreadable records are only counted and reported once per table; any other failure is
        // listed with its own text.
        if (dynamic_cast<const ErroRegistroIlegivel *>(&e))
            contarIlegivel(t);
        else
            ignorar(t, k, textoFalha(e));
    }

    // Unreadable records of the table being read: counted, said once at its end
    // (fecharIlegiveis); past the limit the table's step fails.
    void contarIlegivel(const TabelaDbf &t)
    {
        // Example: with a limit of L, the (L + 1)th unreadable record throws ErroLeitura, which
        // fails the step; the counter stays above L, so fecharIlegiveis then says nothing.
        if (++ilegiveis_ > LimiteRegistrosIlegiveis)
            throw ErroLeitura(QStringLiteral("Mais de %1 registros de %2 não puderam ser lidos do arquivo; a leitura da "
                                             "tabela foi abandonada.")
                                  .arg(LimiteRegistrosIlegiveis)
                                  .arg(t.nome()));
    }
    void fecharIlegiveis(const TabelaDbf &t)
    {
        const int n = ilegiveis_;
        // Reset here so the next table counts from zero.
        ilegiveis_ = 0;
        if (n == 0 || n > LimiteRegistrosIlegiveis)
            return; // past the limit the step's failure said it
        const QString texto =
            QStringLiteral("%1 registro(s) de %2 não puderam ser lidos do arquivo e não foram importados.").arg(n).arg(t.nome());
        // Example: three unreadable records give one warning saying 3 records were not imported,
        // and the same text in r.ilegiveis.
        i_.aviso(Atencao, texto);
        r.ilegiveis << texto;
    }

    // ---- 5.1 declaration rows (committed after every record)
    void guiasDeclaracoes(std::unique_ptr<TabelaDbf> &t, std::unique_ptr<CamposKemst> &c)
    {
        // Each record is written and committed on its own, so a stop or a failed commit keeps
        // every record before it. A record enters guias_ only after its commit.
        p_.linha(QStringLiteral("Importando KEMs..."));
        int total = 0;
        try {
            t = std::make_unique<TabelaDbf>(caminho(TabelaKemst));
            // A failure opening the table or building its fields resets t, so declaracoes skips
            // the due dates; the annexes still run, and the validation over an empty guias_.
            c = std::make_unique<CamposKemst>(*t);
        } catch (const std::exception &e) {
            t.reset();
            falhaDaEtapa(e, QStringLiteral("Erro ao importar as KEM-STs. Erro: "),
                         QStringLiteral("Erro ao importar Cadastro de KEMs"), 0, QStringLiteral("Erro"));
            return;
        }
        total = t->registros();
        p_.passo(0, total);
        // Unreadable records of this table are counted from zero.
        ilegiveis_ = 0;
        try {
            for (int k = 0; k < total; ++k) {
                // every record before this one is committed
                if (parada::pedida()) {
                    interromper(QStringLiteral("as KEM-ST dos %1 primeiro(s) registro(s) de %2 foram gravadas, sem os "
                                               "vencimentos, os anexos e a validação, e ficam marcadas como "
                                               "inconsistentes; os registros seguintes não foram lidos.")
                                    .arg(k)
                                    .arg(t->nome()));
                    return;
                }
                if (!t->apagado(k)) {
                    ChaveV2 chave;
                    try {
                        // A record whose key cannot be read is skipped: counted when unreadable,
                        // listed otherwise.
                        chave = lerChaveKemst(*t, *c, k);
                    } catch (const std::exception &e) {
                        ignorar(*t, k, e); // a record without a key cannot be written nor found
                        avancar(k + 1, total);
                        continue;
                    }
                    // gravarGuia handles its own errors, so the commit below runs even when the
                    // record was kept or left out.
                    gravarGuia(*t, *c, k, chave);
                    try {
                        dm_.commit();
                        // Every record whose key was read enters guias_ here, also one that
                        // gravarGuia kept or left out; the validation then reports the ones with
                        // no stored row. Reading the CPF can throw too, and lands in the handler
                        // below.
                        guias_.push_back({k, chave.chave, t->texto(k, c->declCpf)});
                    } catch (const std::exception &e) {
                        // A failed commit fails the step with a rollback; t is not reset here, so
                        // the due dates still run over the records already in guias_.
                        falhaDaEtapa(e, QStringLiteral("Erro ao importar os dados da KEM-ST. Erro: "),
                                     QStringLiteral("Erro ao importar os dados da KEM-ST "), total);
                        return;
                    }
                }
                avancar(k + 1, total);
            }
        } catch (const std::exception &e) {
            // too many unreadable records: the table is not read further
            falhaDaEtapa(e, QStringLiteral("Erro ao importar as KEM-STs. Erro: "),
                         QStringLiteral("Erro ao importar Cadastro de KEMs"), total, QStringLiteral("Erro"));
            // Reset so declaracoes skips the due dates; the records committed before the failure
            // stay.
            t.reset();
            return;
        }
        // Reached only when the whole table was read.
        fecharIlegiveis(*t);
    }

    // An existing declaration without sobrepor is counted as kept and not written. A foreign-key
    // violation means the declarer or taxpayer is missing, so they are created and the row written
    // again; any other error leaves the record out. existe is taken before the write so the retry
    // still knows whether to insert or update.
    void gravarGuia(const TabelaDbf &t, const CamposKemst &c, int k, const ChaveV2 &chave)
    {
        bool existe = false;
        try {
            existe = dm_.kemstExists(chave.chave);
            if (existe && !o_.sobrepor) {
                ++r.guiasMantidas;
                return;
            }
            escreverGuia(t, c, k, chave, existe);
        } catch (const std::exception &e) {
            if (!violacaoChaveEstrangeira(e)) {
                ignorar(t, k, e);
                return;
            }
            criarCadastrosEReescrever(t, c, k, chave, existe);
        }
    }

    // The counters move only after the insert or update returns, so a failing write counts
    // nothing.
    void escreverGuia(const TabelaDbf &t, const CamposKemst &c, int k, const ChaveV2 &chave, bool existe)
    {
        const Declaracao d = lerDeclaracao(t, c, k, chave);
        if (existe) {
            dm_.kemstUpdate(d);
            ++r.guiasAtualizadas;
        } else {
            dm_.kemstInsert(d);
            ++r.guiasIncluidas;
        }
    }

    // The declarer or taxpayer the database misses is created from the declaration record
    // itself; when even then the row cannot be written, nothing of the record is kept.
    void criarCadastrosEReescrever(const TabelaDbf &t, const CamposKemst &c, int k, const ChaveV2 &chave, bool existe)
    {
        // Added to r.cadastrosCriados only after the row is written and the savepoint kept, so a
        // record rolled back adds nothing.
        int criados = 0;
        std::optional<PontoSalvamento> ponto;
        try {
            // Without a savepoint nothing is created: the record is listed as left out.
            ponto.emplace(dm_, QStringLiteral("IMPORTACAO_V2"), &i_);
        } catch (const std::exception &e) {
            ignorar(t, k, textoFalha(e));
            return;
        }
        try {
            // The declarer is built from the declaration record's own fields.
            const DeclaranteV2 d = lerDeclaranteDaGuia(t, c, k);
            if (incluirSeAusente(
                    QStringLiteral("o declarante de CPF ") + QString::number(d.cpf), [&] { return dm_.declExists(d.cpf); },
                    [&] { incluirDeclarante(dm_, d); }))
                ++criados;
            // The taxpayer is looked up and created under the declaration key's UF and
            // inscription.
            if (incluirSeAusente(
                    QStringLiteral("o contribuinte de inscrição ") + chave.chave.gcgcte,
                    [&] { return dm_.contExists(chave.chave.guf, chave.chave.gcgcte); },
                    [&] { dm_.contInsert(lerContribuinteDaGuia(t, c, k, chave)); }))
                ++criados;
            // Retried with the existe found before the first attempt.
            escreverGuia(t, c, k, chave, existe);
            // Keeps the created rows and the declaration for the commit that follows in
            // guiasDeclaracoes.
            ponto->manter();
            r.cadastrosCriados += criados;
        } catch (const std::exception &e) {
            // Nothing of this record may reach the next commit: back to the savepoint,
            // or the whole transaction when the savepoint is gone (it holds only this
            // record: each one is committed). Not even that: the step fails.
            ponto->desfazer();
            i_.aviso(Atencao, QStringLiteral("Não foi possível criar os cadastros de Contribuite ou Declarante. Esta KEM-ST "
                                             "não será importada.    "));
            ignorar(t, k, textoFalha(e));
        }
    }

    // ---- 5.2 due dates (one commit)
    void vencimentos(const TabelaDbf &t, const CamposKemst &c)
    {
        // All due dates in one transaction, committed after the loop. The loop walks guias_ rather
        // than the table, but the bar keeps the table's count: with records 0, 2 and 5 of a
        // six-record table in guias_, the bar reads 1, 3 and 6 of 6.
        p_.linha(QStringLiteral("Importando Vencimentos..."));
        const int total = t.registros();
        int gravados = 0;
        p_.passo(0, total);
        ilegiveis_ = 0;
        try {
            for (const GuiaLida &g : guias_) {
                parada::verificar();
                // The key is passed to lerVencimento with an empty sigla.
                const ChaveV2 chave{g.chave, QString()};
                // The due dates of the version-2 record replace the stored ones. Both in this
                // step's transaction: a step that fails keeps the stored ones.
                dm_.vencDelete(g.chave);
                // Six due-date slots per record; an empty result skips that slot only.
                for (int n = 1; n <= 6; ++n) {
                    try {
                        const auto v = lerVencimento(t, c, g.registro, chave, n);
                        if (!v)
                            continue;
                        dm_.vencInsert(*v);
                        ++gravados;
                    } catch (const std::exception &e) {
                        // the rest of this record's due dates is left out; without its
                        // declaration (already reported) silently
                        if (dynamic_cast<const ErroRegistroIlegivel *>(&e)) {
                            contarIlegivel(t);
                        } else if (!violacaoChaveEstrangeira(e)) {
                            i_.mensagem(Atencao, QStringLiteral("Erro ao importar os Vencimentos. Erro: ") + textoFalha(e),
                                        Icone::Erro);
                            p_.linha(QStringLiteral("Erro ao importar os Vencimentos"));
                            ignorar(t, g.registro, textoFalha(e));
                        }
                        // The first error ends this record's due dates; the slots already inserted
                        // stay in the transaction.
                        break;
                    }
                }
                avancar(g.registro + 1, total);
            }
            // r.vencimentos and the unreadable notice come only after the single commit.
            dm_.commit();
            r.vencimentos = gravados;
            fecharIlegiveis(t);
        } catch (const parada::ParadaPedida &) {
            // The rollback also undoes the deletes, so every declaration keeps its earlier due
            // dates.
            desfazer();
            interromper(QStringLiteral("o passo Vencimentos foi desfeito por inteiro (ele grava tudo de uma vez; as KEM-ST "
                                       "gravadas ficam com os vencimentos de antes e marcadas como inconsistentes); os "
                                       "anexos e a validação não foram executados."));
        } catch (const std::exception &e) {
            // Reading past the unreadable limit also ends here, rolling back the whole step.
            falhaDaEtapa(e, QStringLiteral("Erro ao importar os Vencimentos da KEM-ST. Erro: "),
                         QStringLiteral("Erro ao importar os dados da KEM-ST "), total);
        }
    }

    // ---- 5.3 annex lines (one commit after the three tables)
    void anexos()
    {
        // The three annex tables share one transaction. A table that cannot be opened or whose
        // fields fail is reported and counted as 0 lines, and the others still run; a stop or any
        // other failure rolls back all three.
        int gravadas = 0;
        try {
            for (int anexo = 1; anexo <= 3; ++anexo)
                gravadas += anexoTabela(anexo);
            dm_.commit();
            r.linhasAnexo = gravadas;
        } catch (const parada::ParadaPedida &) {
            desfazer();
            interromper(QStringLiteral("o passo Anexos foi desfeito por inteiro (as três tabelas são gravadas de uma vez); "
                                       "a validação não foi executada e as KEM-ST gravadas ficam marcadas como "
                                       "inconsistentes."));
        } catch (const std::exception &e) {
            falhaDaEtapa(e, QStringLiteral("Erro ao importar os Anexos da KEM-ST. Erro: "),
                         QStringLiteral("Erro ao importar os dados da KEM-ST "), 0);
        }
    }

    // Returns how many lines were inserted or updated. Only read errors are caught while opening;
    // any other exception there leaves the loop in anexos and fails the whole step.
    int anexoTabela(int anexo)
    {
        const QString n = QString::number(anexo);
        p_.linha(QStringLiteral("Importando Anexo ") + n + QStringLiteral("..."));
        const QString caixa = QStringLiteral("Erro ao importar Anexo ") + n + QStringLiteral(". Erro: ");
        const QString status = QStringLiteral("Erro ao importar Anexo ") + n;
        // Shows the box and status only; each caller records the failure itself, in r.falhas or
        // r.ignorados.
        auto falhaLinha = [&](const std::exception &e) {
            i_.mensagem(Atencao, caixa + textoFalha(e), Icone::Erro);
            p_.linha(status);
        };
        std::unique_ptr<TabelaDbf> t;
        try {
            t = std::make_unique<TabelaDbf>(caminho(anexo == 1 ? TabelaAnexo1 : anexo == 2 ? TabelaAnexo2 : TabelaAnexo3));
        } catch (const ErroLeitura &e) {
            falhaLinha(e);
            r.falhas << caixa + e.texto();
            return 0;
        }
        // Only one of the two field sets is built, chosen by the annex number.
        std::unique_ptr<CamposAnexo12> c12;
        std::unique_ptr<CamposAnexo3> c3;
        try {
            if (anexo == 3)
                c3 = std::make_unique<CamposAnexo3>(*t);
            else
                c12 = std::make_unique<CamposAnexo12>(*t);
        } catch (const ErroLeitura &e) {
            falhaLinha(e);
            r.falhas << caixa + e.texto();
            return 0;
        }
        const int total = t->registros();
        int gravadas = 0;
        p_.passo(0, total);
        ilegiveis_ = 0;
        for (int k = 0; k < total; ++k) {
            parada::verificar();
            if (!t->apagado(k)) {
                try {
                    if (anexo == 3)
                        gravadas += linhaAnexo3(*t, *c3, k);
                    else
                        gravadas += linhaAnexo12(anexo, *t, *c12, k);
                } catch (const ErroRegistroIlegivel &) {
                    // Caught before std::exception so unreadable lines are only counted. Past the
                    // limit, contarIlegivel throws from this handler, which the sibling handler
                    // does not catch, so anexos rolls back all three tables.
                    contarIlegivel(*t); // past the limit the whole step fails
                } catch (const std::exception &e) {
                    // a line of a declaration that is not here is left out without a word
                    if (!violacaoChaveEstrangeira(e))
                        falhaLinha(e);
                    // A line whose declaration is not stored gets no box but is still listed as
                    // left out.
                    ignorar(*t, k, textoFalha(e));
                }
            }
            avancar(k + 1, total);
        }
        fecharIlegiveis(*t);
        return gravadas;
    }

    // The key comes from the line's own UF, taxpayer, month and year fields. Annexes 1 and 2 share
    // a layout but have separate existence checks, and the identity of a line is its number and
    // cgcte within the declaration. Returns 1 when inserted or updated, 0 when kept.
    int linhaAnexo12(int anexo, const TabelaDbf &t, const CamposAnexo12 &c, int k)
    {
        const ChaveV2 chave = lerChaveAnexo(t, c.guf, c.subsCgcte, c.mes, c.ano, k);
        const LinhaAnexo12 l = lerAnexo12(t, c, k, chave);
        const ChaveDeclaracao &d = chave.chave;
        const bool existe = anexo == 1 ? ExisteLinhaAnexo1(dm_, chave.sigla, d.gano, d.gcgcte, d.gmes, l.numero, l.cgcte)
                                       : ExisteLinhaAnexo2(dm_, chave.sigla, d.gano, d.gcgcte, d.gmes, l.numero, l.cgcte);
        if (!existe) {
            dm_.anxInsert(anexo, l);
            return 1;
        }
        if (o_.sobrepor) {
            atualizarLinhaAnexo12(dm_, anexo, l);
            return 1;
        }
        return 0;
    }

    // An annex 3 line is identified by destCgcte within the declaration instead of by number.
    int linhaAnexo3(const TabelaDbf &t, const CamposAnexo3 &c, int k)
    {
        const ChaveV2 chave = lerChaveAnexo(t, c.guf, c.subsCgcte, c.mes, c.ano, k);
        const LinhaAnexo3 l = lerAnexo3(t, c, k, chave);
        const ChaveDeclaracao &d = chave.chave;
        if (!ExisteLinhaAnexo3(dm_, chave.sigla, d.gano, d.gcgcte, d.gmes, l.destCgcte)) {
            dm_.anx3Insert(l);
            return 1;
        }
        if (o_.sobrepor) {
            dm_.anx3Update(l, l.destCgcte);
            return 1;
        }
        return 0;
    }

    // ---- 5.4 validation of every declaration of the table
    void validacao()
    {
        // Validates each declaration in guias_ in order and commits once at the end. A stop
        // commits the findings so far: a stop seen before the 8th of 20 reports that it stopped
        // after 7 of 20.
        p_.linha(QStringLiteral("Validando ..."));
        const int total = int(guias_.size());
        p_.passo(0, total);
        int k = 0;
        try {
            for (const GuiaLida &g : guias_) {
                if (parada::pedida()) {
                    // the declarations validated so far keep their findings
                    dm_.commit();
                    interromper(QStringLiteral("a validação parou após %1 de %2 KEM-ST; as demais foram gravadas e ficam "
                                               "marcadas como inconsistentes até serem validadas.")
                                    .arg(k)
                                    .arg(total));
                    return;
                }
                validar(g);
                avancar(++k, total);
            }
            dm_.commit();
        } catch (const std::exception &e) {
            falhaDaEtapa(e, QStringLiteral("Erro ao validar as KEM-STs importadas. Erro: "),
                         QStringLiteral("Erro ao validar as KEM-STs importadas"), total);
        }
    }

    // A declaration with no stored row gets an information box with its UF, year, month and CGC,
    // and nothing else. Otherwise the stored findings are erased before the three rule sets run,
    // so a re-import does not pile them up, and the row is flagged S when any set returned codes,
    // N when none did.
    void validar(const GuiaLida &g)
    {
        const ChaveDeclaracao &c = g.chave;
        if (!dm_.kemstExists(c)) {
            i_.mensagem(QString(),
                        QStringLiteral("ERRO KEM: UF-") + SiglaDaUF(c.guf) + QStringLiteral(" ANO-") + QString::number(c.gano)
                            + QStringLiteral(" MES-") + QString::number(c.gmes) + QStringLiteral(" CGC-") + c.gcgcte,
                        Icone::Nenhum);
            return;
        }
        ApagarErros(dm_, c.guf, c.gcgcte, c.gano, c.gmes);
        // The UF is passed as its number in text.
        const TArrayOfCodErros e1 = regras_.consisteContribuinte(QString::number(c.guf), c.gcgcte);
        GravarErros(dm_, c.guf, c.gcgcte, c.gano, c.gmes, e1, &i_);
        const TArrayOfCodErros e2 = regras_.consisteDeclarante(g.cpf);
        GravarErros(dm_, c.guf, c.gcgcte, c.gano, c.gmes, e2, &i_);
        const TArrayOfCodErros e3 = regras_.consisteGuia(c);
        GravarErros(dm_, c.guf, c.gcgcte, c.gano, c.gmes, e3, &i_);
        const bool inconsistente = !(e1.isEmpty() && e2.isEmpty() && e3.isEmpty());
        dm_.inconsistenteUpdate(c, inconsistente ? QStringLiteral("S") : QStringLiteral("N"));
        ++r.guiasValidadas;
        if (inconsistente)
            ++r.guiasInconsistentes;
    }

    QString pasta_;
    // A copy of the options, read by every step for sobrepor.
    OpcoesV2 o_;
    TDMKEMST &dm_;
    RegrasValidacao &regras_;
    Interacao &i_;
    Progresso &p_;
    // Filled by guiasDeclaracoes and read by vencimentos and validacao.
    QVector<GuiaLida> guias_;
    int ilegiveis_ = 0; // unreadable records of the table being read
};

// "KemSTv2.ini" read as Windows reads profile files: sections and keys without regard
// to case, the value as written.
std::optional<QString> lerDiretorioV2(const QString &ini)
{
    // An unreadable file gives no value. The content is decoded as Windows-1252 and split on line
    // feeds; trimming removes any carriage return. Each header line turns the section on or off,
    // so only keys inside [Instalacao] count, and the first Diretorio key found wins. Example: "
    // diretorio = D:\KemST " under "[INSTALACAO]" gives "D:\KemST".
    QFile f(ini);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool naSecao = false;
    for (const QString &bruta : deWin1252(f.readAll()).split(u'\n')) {
        const QString l = bruta.trimmed();
        if (l.startsWith(u'[')) {
            naSecao = l.compare(QStringLiteral("[Instalacao]"), Qt::CaseInsensitive) == 0;
        } else if (naSecao) {
            // igual > 0 requires a key name before the equals sign.
            const qsizetype igual = l.indexOf(u'=');
            if (igual > 0 && l.left(igual).trimmed().compare(QStringLiteral("Diretorio"), Qt::CaseInsensitive) == 0)
                return l.mid(igual + 1).trimmed();
        }
    }
    return std::nullopt;
}

// A subfolder by name without regard to case.
QString acharPasta(const QString &pasta, const QString &nome)
{
    // The exact name is tried first, then the first subfolder equal to it with case ignored; with
    // no match, the plain joined path, which temDadosV2 then refuses when it is not a folder.
    const QDir d(pasta);
    if (d.exists(nome) && QFileInfo(d.filePath(nome)).isDir())
        return d.filePath(nome);
    for (const QString &n : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return d.filePath(n);
    return d.filePath(nome);
}

} // namespace

bool temDadosV2(const QString &pasta)
{
    // True as soon as any one of the six tables is found, not only when all are.
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        return false;
    // the tables whose presence marks a version-2 folder
    for (const char16_t *n : {u"Declaran.dbf", u"Substit.dbf", u"Kemst.dbf", u"Anexo01.dbf", u"Anexo2.dbf", u"Anexo3.dbf"})
        if (!acharArquivo(pasta, QString::fromUtf16(n)).isEmpty())
            return true;
    return false;
}

QString localizarDadosV2(Interacao &i)
{
    // The ini file is looked up in the Windows folder.
    const QString ini = acharArquivo(pastaWindows(), QStringLiteral("KemSTv2.ini"));
    if (ini.isEmpty()) {
        i.aviso(Atencao, QStringLiteral("Não foi encontrado o arquivo de configuração da KEM-ST v2.    \rNão será possível "
                                        "executar a importação."));
        return QString();
    }
    const auto diretorio = lerDiretorioV2(ini);
    if (!diretorio) {
        // A file without a Diretorio key in [Instalacao] gets the same box as a missing file.
        i.aviso(Atencao, QStringLiteral("Não foi encontrado o arquivo de configuração da KEM-ST v2.     \rNão será possível "
                                        "executar a importação."));
        return QString();
    }
    // a Windows path of the old installation: its separators are ours here
    QString base = *diretorio;
    // Qt takes forward slashes on every platform, so the backslashes of the stored path are turned
    // into them.
    base.replace(u'\\', u'/');
    const QString dbfs = acharPasta(base, QStringLiteral("Dbfs"));
    if (!temDadosV2(dbfs)) {
        i.aviso(Atencao, QStringLiteral("Não foi encontrado o arquivo do banco de dados correspondente ao cadastro.     \rNão "
                                        "será possível executar a importação."));
        return QString();
    }
    // cleanPath removes redundant separators and dot segments from the returned folder.
    return QDir::cleanPath(dbfs);
}

ResultadoV2 importarV2(const QString &pasta, const OpcoesV2 &opcoes, TDMKEMST &dm, RegrasValidacao &regras,
                       Interacao &i, Progresso &p)
{
    // Returned untouched by each early refusal; only after every check passes is executada set.
    ResultadoV2 vazio;
    if (!opcoes.declarantes && !opcoes.contribuintes && !opcoes.kemst) {
        i.aviso(Atencao, QStringLiteral("É necessário marcar pelo menos uma opção para importação."));
        return vazio;
    }
    if (pasta.trimmed().isEmpty()) {
        i.aviso(Atencao, QStringLiteral("Caminho da Base de Dados anterior inválido, verifique e tente novamente."));
        return vazio;
    }
    if (!temDadosV2(pasta)) {
        i.aviso(Atencao, QStringLiteral("Não foi encontrado o arquivo do banco de dados correspondente ao cadastro.     \rNão "
                                        "será possível executar a importação."));
        return vazio;
    }

    // Every table the chosen steps read is checked before anything is written: a header
    // that announces more records than its file holds would make a step read without end.
    {
        // The declaration step reads its own table and the three annex tables.
        QVector<const char16_t *> tabelas;
        if (opcoes.declarantes)
            tabelas << TabelaDeclarantes;
        if (opcoes.contribuintes)
            tabelas << TabelaContribuintes;
        if (opcoes.kemst)
            tabelas << TabelaKemst << TabelaAnexo1 << TabelaAnexo2 << TabelaAnexo3;
        for (const char16_t *t : tabelas) {
            const QString arquivo = acharArquivo(pasta, QString::fromUtf16(t));
            if (arquivo.isEmpty())
                continue; // its step says it is missing
            try {
                // The first bad header refuses the whole import before anything is written.
                verificarCabecalhoDbf(arquivo);
            } catch (const ErroLeitura &x) {
                i.erro(Atencao, x.texto() + QStringLiteral("\rA importação não foi iniciada; nada foi gravado."));
                return vazio;
            }
        }
    }

    Execucao e(pasta, opcoes, dm, regras, i, p);
    e.r.executada = true;
    // Work left open before the run is committed first, so that a failed step takes
    // back only its own.
    try {
        // Committing what was open before the run means a step's rollback takes back only that
        // step's writes.
        dm.commit();
    } catch (const std::exception &x) {
        i.erro(Atencao, QStringLiteral("Não foi possível iniciar a importação. Erro: ") + textoFalha(x));
        e.r.falhas << textoFalha(x);
        return e.r;
    }
    {
        // a row another user's import or edit holds is waited for, up to the configured time
        const banco::EsperaTravas espera(banco::esperaTravasConfigurada());
        // the commits stay where they are; only the disk is spared one wait per commit
        GravacaoEmLote lote(dm);
        // Steps are chained only by interrompida: a step that failed through falhaDaEtapa does not
        // keep the next one from running.
        if (opcoes.declarantes)
            e.declarantes();
        if (opcoes.contribuintes && !e.r.interrompida)
            e.contribuintes();
        if (opcoes.kemst && !e.r.interrompida)
            e.declaracoes();
        try {
            // Also reached after a stop. A failure here is shown and listed, and the run still
            // goes on to its ending.
            lote.encerrar();
        } catch (const std::exception &x) {
            i.erro(Atencao, QStringLiteral("Os dados importados não puderam ser gravados no disco por completo. A cópia "
                                           "preventiva do Banco de Dados foi mantida e será oferecida ao abrir o programa. "
                                           "Erro: ")
                                + textoFalha(x));
            e.r.falhas << textoFalha(x);
        }
    }

    // A stopped run gets no completion box, but the lists are still notified because committed
    // parts changed.
    if (e.r.interrompida) {
        // forced writes are back on (above); the caller says what was kept and undone
        dm.avisarListas(ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);
        return e.r;
    }
    // A completed run, failed steps included, shows the completion box and notifies the same three
    // lists.
    p.linha(QStringLiteral("Importação concluída."));
    p.passo(1, 1);
    i.mensagem(Atencao, QStringLiteral("Importação Concluída.        "), Icone::Informacao);
    dm.avisarListas(ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);
    return e.r;
}

} // namespace kemst::importacao::v2
