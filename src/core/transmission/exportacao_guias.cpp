/*
 * Writes the records of the chosen declarations into one text file named after one timestamp, all
 * read inside a single transaction. Each entry is added to the result first and gets a date only
 * when its records were produced; one whose values overflow a field is reported and left out, and
 * one that can no longer be read is left out without a message. When nothing was produced, no file
 * is written. Otherwise the content is encoded to Windows-1252 and written through QSaveFile, the
 * read transaction is ended and the user is told where the file is.
 */
#include "transmission/exportacao_guias.h"

#include "storage/auxiliares.h"
#include "storage/dmkemst.h"
#include "transmission/geracao_arquivos.h"
#include "storage/interacao.h"
#include "layouts/registro_fixo.h"
#include "storage/texto1252.h"
#include "transmission/texto_guia.h"
#include "storage/transacao.h"

#include <QDir>
#include <QSaveFile>

namespace kemst {

namespace {

// Only reads were done: they end with a commit, or with a rollback when the commit fails
// (a rollback that fails too is said, not thrown).
void encerrarLeitura(Transacao &leitura)
{
    // A commit that throws a std::exception is answered with a rollback; exceptions of other types
    // go on to the caller.
    try {
        leitura.commit();
    } catch (const std::exception &) {
        leitura.desfazer();
    }
}

} // namespace

ExportacaoGuias::ExportacaoGuias(TDMKEMST &dm, Interacao &i, Progresso &p) : dm_(dm), i_(i), p_(p) {}

ResultadoExportacao ExportacaoGuias::exportar(const QVector<EntradaGuia> &marcadas, const QString &destino)
{
    ResultadoExportacao r;
    // Leaves before any transaction is opened, with no file name and no entries.
    if (marcadas.isEmpty()) {
        i_.mensagem(QStringLiteral("Atenção"), QStringLiteral("Nenhuma Guia selecionada. Não é possível continuar.   "),
                    Icone::Informacao);
        return r;
    }
    const qint64 total = marcadas.size();
    p_.linha(QStringLiteral("Extraíndo Arquivos..."));
    p_.passo(0, total);
    // " C:/Saida " becomes "C:/Saida/", so the file name can be appended directly.
    QString pasta = QDir::cleanPath(destino.trimmed());
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    // One reading of agora gives both the file name stamp and every entry's date; agora can be
    // replaced, for example in tests.
    const QDateTime momento = agora();
    r.arquivo = pasta + QStringLiteral("KEMST03") + CarimboDataHora(momento) + QStringLiteral(".TXT");

    // Opened before the loop so every declaration is read in the same transaction.
    Transacao leitura(dm_, &i_);
    QString conteudo;
    qint64 passo = 0;
    for (const EntradaGuia &e : marcadas) {
        // Added before the reading, so every chosen declaration is in the result, with an empty
        // date when left out.
        Geracao g;
        g.gcgcte = e.chave.gcgcte;
        g.uf = e.sigla;
        g.mes = PreencherZeros(QString::number(e.chave.gmes), QStringLiteral("E"), 2);
        g.ano = QString::number(e.chave.gano);
        r.exportadas.push_back(g);
        try {
            if (const auto dados = lerDadosGuia(dm_, e.chave)) {
                // The content only grows in memory; nothing touches the disk until every
                // declaration was read.
                conteudo += juntarLinhas(registrosDaGuia(*dados, FormaTexto::Exportacao), false);
                r.exportadas.back().data = DataParaTexto(momento.date());
            }
        } catch (const registro::ErroCampo &x) {
            // a value without room in its field would make a wrong record: the
            // declaration is left out of the file
            i_.mensagem(QStringLiteral("Erro"),
                        QStringLiteral("A KEM-ST da IE ") + FormatarInscricaoDaUF(e.sigla, e.chave.gcgcte)
                            + QStringLiteral(" do período ") + g.mes + u'/' + g.ano + QStringLiteral(" não foi exportada.\r\r")
                            + x.mensagem(),
                        Icone::Aviso);
        }
        // An empty date covers both cases: a field overflow and a declaration that could not be
        // read.
        if (r.exportadas.back().data.isEmpty())
            ++r.deixadas;
        p_.passo(++passo, total);
    }
    // The list is never empty here, so equality means not one declaration was produced.
    if (r.deixadas == r.exportadas.size()) {
        // nothing to write: no empty file is left behind
        encerrarLeitura(leitura);
        p_.passo(total, total);
        i_.mensagem(QString(), QStringLiteral("O arquivo não foi gerado  "), Icone::Nenhum);
        if (r.deixadas > 0)
            p_.linha(textoDeixadas(r.deixadas, QStringLiteral("exportada"), QStringLiteral("exportadas")));
        r.arquivo.clear();
        return r;
    }

    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial file under the name.
    QSaveFile f(r.arquivo);
    const QByteArray bytes = paraWin1252(conteudo);
    // A short write counts as failure; commit is then skipped and the temporary file is discarded.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        i_.mensagem(QStringLiteral("Erro"), f.errorString(), Icone::Erro);
        r.arquivo.clear();
        // The read transaction is ended on this path too.
        encerrarLeitura(leitura);
        return r;
    }
    r.gravado = true;
    p_.passo(total, total);
    encerrarLeitura(leitura);
    if (r.deixadas > 0) {
        // the file lacks some of the chosen declarations: the closing says how many
        const QString quantas = textoDeixadas(r.deixadas, QStringLiteral("exportada"), QStringLiteral("exportadas"));
        p_.linha(QStringLiteral("Exportação Concluída"));
        p_.linha(quantas);
        i_.mensagem(QStringLiteral("Aviso"),
                    QStringLiteral("O Arquivo foi gerado no caminho:\r") + r.arquivo + QStringLiteral("\r\r") + quantas,
                    Icone::Aviso);
    } else {
        p_.linha(QStringLiteral("Exportação Concluída"));
        i_.mensagem(QStringLiteral("Aviso"), QStringLiteral("O Arquivo foi gerado no caminho:\r") + r.arquivo, Icone::Aviso);
    }
    // The lists are told to reload even though nothing in the database changed.
    dm_.avisarListas(ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);
    return r;
}

} // namespace kemst
