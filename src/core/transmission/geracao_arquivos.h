#pragma once
// Generation of the transmission files: the gate, one declaration text and receipt per
// chosen declaration, the media library that seals them into the transmission file, the
// generation date, and the offer to start the transmission program.
#include "transmission/lista_guias.h"
#include "validation/regras.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace kemst {

class Interacao;
class Progresso;
class TDMKEMST;

// The receipt in its three parts: lines 1-6 (written when the names are made), line 7
// (the declaration) and line 8 (the closing). Every line ends with CR LF.
struct Comprovante {
    QString inicio, guia, fim;
};
Comprovante textoComprovante(const QString &sigla, const QString &gcgcte, int mes, int ano, const QString &site);

// A registration as its own state writes it in messages: the home state QX with its bar
// ("096/0012345"), every other state with its digits as registered ("110123453002").
QString FormatarInscricaoDaUF(const QString &sigla, const QString &inscricao);

// "1 KEM-ST selecionada não foi gerada: ..." / "3 KEM-ST selecionadas não foram geradas: ...",
// said at the end of a run that left declarations out.
QString textoDeixadas(int quantas, const QString &singular, const QString &plural);

// The settings of the media library's call.
QString textoAcessoMidia();   // "Transmissao"/"TextoAcesso": 10 characters
QString chaveMidia();         // "Transmissao"/"ChaveMidia", kept enciphered: 18 characters
QString siteRecibo();         // "Transmissao"/"SiteRecibo"
// The library's file name in the programs' folder.
QString arquivoBibliotecaMidia();

// Starts the transmission program named by "brumdal.ini" in the Windows folder, with the
// file (or an empty parameter). Missing settings file or program, or a program that does
// not start: false, with the reason in Portuguese in motivo.
bool iniciarTransmissor(const QString &arquivo, QString *motivo = nullptr);

struct ResultadoGeracao {
    int geradas = 0;           // transmission files produced (each declaration stamped DATAGERADA)
    bool falhou = false;       // the run was marked failed (no later transmission file)
    int deixadas = 0;          // left out: a value without room in its field
    bool concluida = false;    // "Geração Concluída." (the window closes)
    bool recarregar = false;   // the list must be reloaded (gate or deleted declaration)
    QStringList arquivos;      // transmission files produced
    // A stop was asked (parada::pedir): the run ended between two declarations; the
    // files produced until then stay and are marked, the rest were not started.
    bool interrompida = false;
    int naoIniciadas = 0;      // declarations of the run left without a file by the stop
};

class GeracaoArquivos {
public:
    GeracaoArquivos(TDMKEMST &dm, Interacao &i, Progresso &p);

    // The checked entries, in list order, into the destination folder.
    ResultadoGeracao gerar(const QVector<EntradaGuia> &marcadas, const QString &destino);

    // Hooks for the clock and the program start (tests and the command line).
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };
    std::function<bool(const QString &, QString *motivo)> iniciar = iniciarTransmissor;
    // The gate each checked declaration passes before any file is written. Only a
    // measurement of the writing alone replaces it.
    std::function<bool(TDMKEMST &, const ChaveDeclaracao &, Interacao *)> liberada =
        [](TDMKEMST &dm, const ChaveDeclaracao &c, Interacao *i) { return LiberadaParaGeracao(dm, c, i); };
    // Work folder: "Arquivos/Temp" under the program folder.
    QString pastaTrabalho() const;

private:
    struct Corrida;
    // The gate: each entry, in list order, through `liberada`. The first refused one is
    // committed, reported and ends the run (false).
    bool liberadas(const QVector<EntradaGuia> &marcadas, ResultadoGeracao &r);
    // The declaration text, receipt and transmission file of one entry.
    void gerarUma(const EntradaGuia &e, Corrida &c);
    // The name stem of a declaration's files: prefix and a time stamp no other file of the
    // run or of the destination has.
    QString raizUnica(const QString &prefixo, Corrida &c);
    // The closing text and question, or the interrupted run.
    void concluir(qsizetype marcadas, Corrida &c);

    TDMKEMST &dm_;
    Interacao &i_;
    Progresso &p_;
};

} // namespace kemst
