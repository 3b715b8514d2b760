/*
 * Generates, for each chosen declaration, a transmission file through a media library together
 * with a receipt, and marks the declaration as generated. gerar drives a run: it checks that all
 * declarations are released, prepares a private work folder, reads the settings once, loads the
 * library and calls gerarUma for each declaration until a stop is requested. gerarUma writes the
 * plain text in the work folder, checks it by reading it back, asks the library for the file in
 * the destination and commits the generation date, deleting the file again if that marking fails.
 * FimDaGeracao and the database and standard exceptions end the run inside gerar, which then
 * removes the work folder; concluir reports and may hand the result to the iniciar callback.
 */
#include "transmission/geracao_arquivos.h"

#include "storage/abertura_banco.h"
#include "platform/arquivos_seguros.h"
#include "storage/auxiliares.h"
#include "storage/cifra.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "storage/mensagens_banco.h"
#include "storage/interacao.h"
#include "transmission/midia_qxd.h"
#include "storage/pastas.h"
#include "layouts/registro_fixo.h"
#include "storage/texto1252.h"
#include "storage/transacao.h"
#include "platform/nome_arquivo.h"
#include "platform/pedido_parada.h"
#include "transmission/texto_guia.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

namespace kemst {

namespace {

// Receipt lines end in CR LF.
const QString Crlf = QStringLiteral("\r\n");

// Defaults returned by the setting readers below when no value is stored.
constexpr char16_t TextoAcessoPadrao[] = u"KST03ACESS";
constexpr char16_t ChaveMidiaPadrao[] = u"QXD-KEMST03-CHAVE1";
constexpr char16_t SitePadrao[] = u"http://www.fazenda.qx.gov.br/kemst";

QString pastaComBarra(const QString &pasta)
{
    // " /tmp/saida " becomes "/tmp/saida/"; cleanPath keeps the root as "/", which is left
    // unchanged.
    QString p = QDir::cleanPath(pasta.trimmed());
    return p.endsWith(u'/') ? p : p + u'/';
}

} // namespace

QString FormatarInscricaoDaUF(const QString &sigla, const QString &inscricao)
{
    // Only the sigla QX, in any case and after trimming, gets the formatted registration; any
    // other is returned trimmed as given.
    if (sigla.trimmed().compare(QStringLiteral("QX"), Qt::CaseInsensitive) == 0)
        return FormatarCGCTE(inscricao, true);
    return inscricao.trimmed();
}

QString textoDeixadas(int quantas, const QString &singular, const QString &plural)
{
    // 3 with "gerada" and "geradas" gives "3 KEM-ST selecionadas não foram geradas: ..."; only 1
    // takes the singular.
    return quantas == 1 ? QStringLiteral("1 KEM-ST selecionada não foi ") + singular
                              + QStringLiteral(": há valores que não cabem no arquivo.")
                        : QString::number(quantas) + QStringLiteral(" KEM-ST selecionadas não foram ") + plural
                              + QStringLiteral(": há valores que não cabem no arquivo.");
}

// Returned in three parts: gerarUma writes the start at once, the declaration line only when its
// records were built, and the end last.
Comprovante textoComprovante(const QString &sigla, const QString &gcgcte, int mes, int ano, const QString &site)
{
    Comprovante c;
    QStringList l;
    l << QStringLiteral("  Apontamos o recebimento do arquivo descrito  acima.  Para  sua maior")
      << QStringLiteral("segurança quanto a entrega de sua Guia Informativa,  recomendamos     ")
      << QStringLiteral("verificar  na  caixa postal  que V.Sa. escolheu  quando da transmissão")
      << QStringLiteral("do arquivo, o recibo  definitivo  da  KEM-ST remetida.");
    // The lines with the receipt site are added only for the sigla QX.
    if (sigla == u"QX")
        l << QStringLiteral("  Caso ocorra qualquer  problema no recebimento  de suas mensagens, os")
          << QStringLiteral("recibos definitivos poderão ser consultados on-line no endereço:") << QString()
          << QString(21, u' ') + site;
    l << QString() << QStringLiteral("KEM-ST Transmitida") << QString(70, u'-')
      << QStringLiteral("INSCRIÇÃO           REFERÊNCIA") << QString(70, u'-');
    c.inicio = l.join(Crlf) + Crlf;
    // The registration is padded with spaces to 20 characters, then the two-digit month, a slash
    // and the year: month 5 of 2023 gives 05/2023.
    c.guia = PreencherEspacos(gcgcte, QStringLiteral("D"), 20) + PreencherZeros(QString::number(mes), QStringLiteral("E"), 2)
             + u'/' + QString::number(ano) + Crlf;
    c.fim = Crlf + Crlf + QStringLiteral("Comprovante de transmissão representativo de 1 (uma) KEM-ST (sem valor") + Crlf
            + QStringLiteral("fiscal). Este comprovante será substituído pelo recibo definitivo da") + Crlf
            + QStringLiteral("entrega da KEM-ST após o processamento das informações.") + Crlf;
    return c;
}

QString textoAcessoMidia()
{
    return LerConfig(QStringLiteral("Transmissao"), QStringLiteral("TextoAcesso"), QString::fromUtf16(TextoAcessoPadrao));
}

QString chaveMidia()
{
    // The stored key is kept encoded and decoded with chaveCifra; an empty stored value gives the
    // default.
    const QString guardada = LerConfigVazio(QStringLiteral("Transmissao"), QStringLiteral("ChaveMidia"));
    if (guardada.isEmpty())
        return QString::fromUtf16(ChaveMidiaPadrao);
    return DecodeStringConfig(chaveCifra(), guardada);
}

QString siteRecibo()
{
    return LerConfig(QStringLiteral("Transmissao"), QStringLiteral("SiteRecibo"), QString::fromUtf16(SitePadrao));
}

QString arquivoBibliotecaMidia()
{
#if defined(_WIN32)
    // The library sits beside the executable, with the file extension of the platform.
    return pastaExecutavel() + QStringLiteral("/GerarMidiaQXD.dll");
#else
    return pastaExecutavel() + QStringLiteral("/GerarMidiaQXD.so");
#endif
}

bool iniciarTransmissor(const QString &arquivo, QString *motivo)
{
    // Every failure text ends with this note, saying the file was generated but not sent.
    const QString depois = QStringLiteral("\r\rO arquivo gerado não foi transmitido: transmita-o pelo QXD quando o programa "
                                          "estiver instalado.");
    auto falha = [&](const QString &texto) {
        if (motivo)
            *motivo = texto + depois;
        return false;
    };
    // "brumdal.ini" is read the way Windows reads profile files: sections and keys
    // without regard to case, values as written (backslashes included).
    QFile ini(pastaWindows() + QStringLiteral("/brumdal.ini"));
    if (!ini.exists() || !ini.open(QIODevice::ReadOnly))
        return falha(QStringLiteral("O programa de transmissão QXD não está instalado neste computador (não foi encontrado o "
                                    "arquivo de configuração ")
                     + QDir::toNativeSeparators(ini.fileName()) + QStringLiteral(")."));
    // Used when the section or the key is absent.
    QString pasta = QStringLiteral("C:\\Brumdal");
    bool naSecao = false;
    // The file is decoded from Windows-1252 and split on LF; trimmed also drops the CR of CRLF
    // lines.
    for (const QString &bruta : deWin1252(ini.readAll()).split(u'\n')) {
        const QString l = bruta.trimmed();
        if (l.startsWith(u'[')) {
            // Every section header switches naSecao, so only the lines under the named section are
            // looked at.
            naSecao = l.compare(QStringLiteral("[Instalacao]"), Qt::CaseInsensitive) == 0;
        } else if (naSecao) {
            const qsizetype igual = l.indexOf(u'=');
            // igual > 0 skips lines that begin with '='; the first matching key wins through the
            // break.
            if (igual > 0 && l.left(igual).trimmed().compare(QStringLiteral("Diretorio"), Qt::CaseInsensitive) == 0) {
                pasta = l.mid(igual + 1).trimmed();
                break;
            }
        }
    }
    // The folder read from the file is converted from backslashes before the program name is
    // appended.
    const QString programa = pastaComBarra(QDir::fromNativeSeparators(pasta)) + QStringLiteral("QXD.EXE");
    if (!QFile::exists(programa))
        return falha(QStringLiteral("O programa de transmissão QXD não foi encontrado em ") + QDir::toNativeSeparators(programa)
                     + u'.');
    // The program runs on its own; this call answers only whether it started.
    if (!QProcess::startDetached(programa, {arquivo}))
        return falha(QStringLiteral("Não foi possível iniciar o programa de transmissão ") + QDir::toNativeSeparators(programa)
                     + u'.');
    return true;
}

GeracaoArquivos::GeracaoArquivos(TDMKEMST &dm, Interacao &i, Progresso &p) : dm_(dm), i_(i), p_(p) {}

QString GeracaoArquivos::pastaTrabalho() const { return pastaPrograma() + QStringLiteral("/Arquivos/Temp"); }

namespace {

// The receipt of the declaration being generated; a failure to write it is shown and the
// run goes on.
class Recibo {
public:
    Recibo(Interacao &i, const QString &caminho) : i_(i), f_(caminho) {}
    void abrir()
    {
        // Truncate, because every declaration of the run writes its receipt at the same path.
        if (!f_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            falha(f_.errorString());
        else
            f_.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    void escrever(const QString &t)
    {
        // After one failure was shown, later writes are skipped, so a receipt gives at most one
        // message.
        if (mostrado_)
            return;
        // Writing a file that never opened also ends in the failure message.
        if (!f_.isOpen() || f_.write(paraWin1252(t)) < 0)
            falha(f_.errorString());
    }
    void fechar()
    {
        if (f_.isOpen())
            f_.close();
    }

private:
    void falha(const QString &erro)
    {
        if (mostrado_)
            return;
        mostrado_ = true;
        i_.mensagem(QStringLiteral("Atenção"),
                    QStringLiteral("Erro inesperado ao tentar gerar o arquivo de comprovante.\rCaminho: ") + f_.fileName()
                        + QStringLiteral("\r\r") + erro,
                    Icone::Aviso);
    }
    Interacao &i_;
    QFile f_;
    bool mostrado_ = false;
};

// Thrown by gerarUma after its message; gerar only resets the progress and marks the run
// interrupted.
struct FimDaGeracao {}; // the run ends at once (its message has been shown)

} // namespace

// What one run carries from declaration to declaration.
struct GeracaoArquivos::Corrida {
    ResultadoGeracao r;
    QString trabalho;     // work folder
    QString pastaDestino; // with its trailing delimiter
    QDate hoje;
    qint64 passo = 0, total = 0;
    QString ultimoArquivo;   // name of the last transmission file produced
    QSet<QString> raizes;    // name stems taken in this run
    // the settings of the receipt and the media call, read once per run
    QString site, acesso, chave;
    // Points at a local of gerar and is used only inside its loop.
    BibliotecaMidia *midia = nullptr; // loaded at the first call, released after the run
};

bool GeracaoArquivos::liberadas(const QVector<EntradaGuia> &marcadas, ResultadoGeracao &r)
{
    for (const EntradaGuia &e : marcadas) {
        // Checked before each declaration; at this point nothing has been written.
        if (parada::pedida())
            return false; // nothing written yet
        if (liberada(dm_, e.chave, &i_))
            continue;
        dm_.commit();
        i_.mensagem(QStringLiteral("Atenção"),
                    QStringLiteral("Foram encontradas guias inconsistentes.\rA tela de geração será recarregada ."),
                    Icone::Aviso);
        dm_.avisarListas(ListaDeclaracoes);
        // Tells the caller to reload the list; no interruption is recorded, as no stop was asked
        // for.
        r.recarregar = true;
        return false;
    }
    return true;
}

QString GeracaoArquivos::raizUnica(const QString &prefixo, Corrida &c)
{
    // If the stem taken from this moment is already used, the loop below adds 1 ms and builds a
    // new stamp until a free stem is found.
    QDateTime momento = agora();
    QString raiz = prefixo + CarimboDataHora(momento);
    // A stem taken earlier in this run, or whose transmission file is already in the
    // destination, moves its stamp on by a millisecond until it is free: no file
    // replaces another. (An invalid clock has no stamp to move.)
    while (momento.isValid() && (c.raizes.contains(raiz) || QFile::exists(c.pastaDestino + raiz + QStringLiteral(".QXD")))) {
        momento = momento.addMSecs(1);
        raiz = prefixo + CarimboDataHora(momento);
    }
    c.raizes.insert(raiz);
    return raiz;
}

void GeracaoArquivos::gerarUma(const EntradaGuia &e, Corrida &corrida)
{
    ResultadoGeracao &r = corrida.r;
    const ChaveDeclaracao &c = e.chave;
    // The month is padded to two digits: 5 gives "05".
    const QString mes = PreencherZeros(QString::number(c.gmes), QStringLiteral("E"), 2);
    const QString ano = QString::number(c.gano);
    const QDate &hoje = corrida.hoje;
    // Only periods before the current month pass: in March 2024, February 2024 is allowed, March
    // 2024 and later are refused; the refusal counts a step but not a declaration left out.
    if (!(c.gano < hoje.year() || (c.gano == hoje.year() && c.gmes < hoje.month()))) {
        i_.mensagem(QStringLiteral("Erro"),
                    QStringLiteral("A transmissão é permitida apenas para guias de períodos anteriores ao mês atual.\r"
                                   "O arquivo refererente a KEM-ST do período ")
                        + mes + u'/' + ano + QStringLiteral(" não será gerado."),
                    Icone::Aviso);
        p_.passo(++corrida.passo, corrida.total);
        return;
    }
    // one stem, one moment: the file and its text carry the same stamp
    // the registration may hold anything an imported table held: never a folder
    const QString raiz = raizUnica(QStringLiteral("KST03_") + mes + ano + u'_' + parteNomeArquivo(c.gcgcte), corrida);
    const QString nomeMidia = raiz + QStringLiteral(".QXD");
    const QString caminhoMidia = corrida.pastaDestino + nomeMidia;
    const QString caminhoTexto = corrida.trabalho + u'/' + raiz + QStringLiteral(".TXT");
    // One receipt path serves every declaration; the library receives it as input and the next
    // declaration truncates it.
    const QString caminhoRecibo = corrida.trabalho + QStringLiteral("/compkst.txt");
    const Comprovante comp = textoComprovante(e.sigla, c.gcgcte, c.gmes, c.gano, corrida.site);
    Recibo recibo(i_, caminhoRecibo);
    recibo.abrir();
    recibo.escrever(comp.inicio);

    QFile arquivoTexto(caminhoTexto);
    // A text that cannot be opened ends the whole run, not just this declaration.
    if (!arquivoTexto.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        i_.mensagem(QStringLiteral("Erro"), QStringLiteral("O caminho do Arquivo é inválido.    "), Icone::Aviso);
        throw FimDaGeracao{};
    }
    arquivoTexto.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    p_.passo(++corrida.passo, corrida.total);
    // A missing declaration ends the run and asks for a reload; the empty text left behind goes
    // with the work folder at the end of gerar.
    const std::optional<DadosGuia> dados = lerDadosGuia(dm_, c);
    if (!dados) {
        i_.mensagem(QStringLiteral("Erro - KEM-ST Excluída"),
                    QStringLiteral("Não foi possível gerar o Arquivo.\r\rUma ou mais guias selecionadas foram excluídas "
                                   "em outra máquina da Rede."),
                    Icone::Aviso);
        r.recarregar = true;
        throw FimDaGeracao{};
    }
    QString texto;
    try {
        texto = juntarLinhas(registrosDaGuia(*dados, FormaTexto::Transmissao), true);
    } catch (const registro::ErroCampo &x) {
        // A value without room in its field would make a wrong record: this
        // declaration is left out, without a generation date.
        arquivoTexto.close();
        // The partial text is removed, so no later step can pick it up.
        arquivoTexto.remove();
        recibo.fechar();
        i_.mensagem(QStringLiteral("Erro"),
                    QStringLiteral("O arquivo da KEM-ST da IE ") + FormatarInscricaoDaUF(e.sigla, c.gcgcte)
                        + QStringLiteral(" do período ") + mes + u'/' + ano + QStringLiteral(" não será gerado.\r\r")
                        + x.mensagem(),
                    Icone::Aviso);
        ++r.deixadas;
        return;
    }
    recibo.escrever(comp.guia);

    const QByteArray bytes = paraWin1252(texto);
    // A short write counts as a failure.
    const bool gravado = arquivoTexto.write(bytes) == bytes.size();
    arquivoTexto.close();
    QFile releitura(caminhoTexto);
    // Reading the file back catches a file that does not hold what was written.
    const bool confere = gravado && releitura.open(QIODevice::ReadOnly) && releitura.readAll() == bytes;
    releitura.close();
    if (!confere) {
        i_.mensagem(QStringLiteral("Erro"),
                    QStringLiteral("O arquivo de transmissão para a IE ") + FormatarInscricaoDaUF(e.sigla, c.gcgcte)
                        + QStringLiteral(" não foi gerado corretamente. Tente novamente após a conclusão da geração "
                                         "dos demais arquivos."),
                    Icone::Aviso);
        // r is shared by the run, so once it is set every later declaration stops before the media
        // call, and concluir reports an interruption.
        r.falhou = true;
    }
    // The receipt is finished even when the text failed.
    recibo.escrever(comp.fim);
    recibo.fechar();

    if (r.falhou || !QFile::exists(caminhoTexto))
        return;
    // The library receives the text, the destination path, the receipt, the access text, the
    // program version, the sigla, the period as MMYYYY and the key.
    const ResultadoMidia m = corrida.midia->gerar(
        {caminhoTexto, caminhoMidia, caminhoRecibo, corrida.acesso, VersaoPrograma(), e.sigla, mes + ano, corrida.chave});
    switch (m.situacao) {
    case ResultadoMidia::Situacao::SemBiblioteca:
        i_.mensagem(QStringLiteral("Erro"),
                    QStringLiteral("Problemas ao tentar carregar GeraMidiaQxd.dll - Não foi possível gerar o arquivo!"),
                    Icone::Erro);
        r.falhou = true;
        return;
    case ResultadoMidia::Situacao::Recusada:
        i_.mensagem(QStringLiteral("Erro"), m.erro, Icone::Erro);
        r.falhou = true;
        return;
    case ResultadoMidia::Situacao::Gerada:
        break;
    }
    // Even a reported success is checked against the file actually being there.
    if (!QFile::exists(caminhoMidia)) {
        i_.mensagem(QStringLiteral("Erro"),
                    QStringLiteral("O arquivo de transmissão ") + caminhoMidia
                        + QStringLiteral(" não foi criado. Não foi possível gerar o arquivo!"),
                    Icone::Erro);
        r.falhou = true;
        return;
    }
    // the generation date only for a declaration whose file exists, and the file only
    // for a declaration marked: a file left behind unmarked could be transmitted while
    // the list says the declaration was never generated
    try {
        Transacao marcacao(dm_, &i_);
        dm_.updateGeradas(c, DataParaTexto(hoje));
        marcacao.commit();
    } catch (...) {
        // the marking was rolled back (a rollback that failed was said)
        if (!QFile::remove(caminhoMidia) && QFile::exists(caminhoMidia))
            i_.mensagem(QStringLiteral("Erro"),
                        QStringLiteral("O arquivo de transmissão ") + caminhoMidia
                            + QStringLiteral(" não pôde ser apagado. Apague-o antes de transmitir: a KEM-ST não foi "
                                             "marcada como gerada."),
                        Icone::Erro);
        // Rethrown so the run ends in gerar's handlers.
        throw;
    }
    ++r.geradas;
    r.arquivos << caminhoMidia;
    corrida.ultimoArquivo = nomeMidia;
}

void GeracaoArquivos::concluir(qsizetype marcadas, Corrida &c)
{
    // No file made or any failure: the run is reported as interrupted even if some files were
    // made.
    if (c.r.geradas == 0 || c.r.falhou) {
        p_.passo(0, c.total);
        p_.linha(QStringLiteral("Geração Interrompida."));
        if (c.r.deixadas > 0)
            p_.linha(textoDeixadas(c.r.deixadas, QStringLiteral("gerada"), QStringLiteral("geradas")));
        return;
    }
    p_.linha(QStringLiteral("Geração Concluída."));
    if (c.r.deixadas > 0) {
        // the run went on without them: say how many are missing before the closing text
        const QString quantas = textoDeixadas(c.r.deixadas, QStringLiteral("gerada"), QStringLiteral("geradas"));
        p_.linha(quantas);
        i_.mensagem(QStringLiteral("Atenção"), quantas, Icone::Aviso);
    }
    const QString pergunta = QStringLiteral("Deseja transmitir para a TESORIA de destino desta KEM-ST agora?");
    QString texto;
    // With one declaration the message names its file; with several it names the folder,
    // chopped(1) dropping the trailing slash.
    if (marcadas == 1)
        texto = QStringLiteral("O Arquivo gerado está no caminho ") + c.pastaDestino + c.ultimoArquivo + u'.'
                + QStringLiteral("\r\r")
                + QStringLiteral("Este arquivo deverá ser transmitido pelo QXD, que gravará o recibo no mesmo.")
                + QStringLiteral("\r\r") + pergunta;
    else
        texto = QStringLiteral("Os Arquivos gerados estão no caminho ") + c.pastaDestino.chopped(1) + u'.'
                + QStringLiteral("\r\r")
                + QStringLiteral("Estes arquivos deverão ser transmitidos pelo QXD, que gravará o recibo nos mesmos.")
                + QStringLiteral("\r\r") + pergunta;
    // The question is asked even without an iniciar callback; an empty callback then starts
    // nothing.
    if (i_.pergunta(QStringLiteral("Aviso"), texto, Icone::Pergunta) && iniciar) {
        QString motivo;
        // An empty path is passed when several files were made.
        if (!iniciar(marcadas == 1 ? c.pastaDestino + c.ultimoArquivo : QString(), &motivo))
            i_.mensagem(QStringLiteral("Aviso"),
                        motivo.isEmpty() ? QStringLiteral("Não foi possível iniciar o programa de transmissão QXD.") : motivo,
                        Icone::Aviso);
    }
    // Set only when the run reached this closing.
    c.r.concluida = true;
}

ResultadoGeracao GeracaoArquivos::gerar(const QVector<EntradaGuia> &marcadas, const QString &destino)
{
    Corrida c;
    dm_.commit();
    if (marcadas.isEmpty()) {
        i_.mensagem(QStringLiteral("Atenção"), QStringLiteral("Nenhuma KEM-ST selecionada. Não é possível continuar.   "),
                    Icone::Aviso);
        return c.r;
    }
    c.trabalho = pastaTrabalho();
    c.pastaDestino = pastaComBarra(destino);
    try {
        // false either because a stop was asked for or because the list must be reloaded.
        if (!liberadas(marcadas, c.r)) {
            if (parada::pedida()) {
                c.r.interrompida = true;
                // Not one declaration was started.
                c.r.naoIniciadas = int(marcadas.size());
                p_.linha(QStringLiteral("Geração Interrompida."));
            }
            return c.r; // no file written, nothing to clean
        }
        c.total = marcadas.size();
        p_.linha(QStringLiteral("Gerando Arquivo..."));
        p_.passo(0, c.total);
        // plain texts of declarations: for this user's eyes only, and marked as this
        // process's, so that a later start removes them if this run is killed
        QDir().mkpath(c.trabalho);
        somenteDono(c.trabalho);
        marcarPastaDeGeracao(c.trabalho);
        // One date for the whole run: both the period check and the generation dates use it.
        c.hoje = agora().date();
        c.site = siteRecibo();
        c.acesso = textoAcessoMidia();
        c.chave = chaveMidia();
        // Lives until the end of the try block, so c.midia is never used after the library is
        // gone.
        BibliotecaMidia midia(arquivoBibliotecaMidia());
        c.midia = &midia;
        for (qsizetype k = 0; k < marcadas.size(); ++k) {
            // each declaration's file is made and marked whole, or not started
            if (parada::pedida()) {
                c.r.interrompida = true;
                // With 5 marked and a stop seen before index 2, 3 are not started.
                c.r.naoIniciadas = int(marcadas.size() - k);
                break;
            }
            gerarUma(marcadas[k], c);
        }
        // An interrupted run skips concluir, so it neither asks about transmitting nor sets
        // concluida.
        if (c.r.interrompida)
            p_.linha(QStringLiteral("Geração Interrompida."));
        else
            concluir(marcadas.size(), c);
    } catch (const FimDaGeracao &) {
        // The progress bar goes back to zero.
        p_.passo(0, marcadas.size());
        p_.linha(QStringLiteral("Geração Interrompida."));
    } catch (const banco::ErroBanco &x) {
        // a lost connection is said once, in Portuguese, and ends the run like any other
        i_.mensagem(QStringLiteral("Atenção"),
                    QStringLiteral("Erro inesperado ao tentar gerar o Arquivo.\r\r") + textoErroBanco(x, CaminhoBanco),
                    Icone::Aviso);
        p_.linha(QStringLiteral("Geração Interrompida."));
    } catch (const std::exception &x) {
        i_.mensagem(QStringLiteral("Atenção"),
                    QStringLiteral("Erro inesperado ao tentar gerar o Arquivo.\r\r") + QString::fromUtf8(x.what()), Icone::Aviso);
        p_.linha(QStringLiteral("Geração Interrompida."));
    }
    // Runs after every path that reaches it; when the early return above was taken, the folder had
    // not been created.
    QDir(c.trabalho).removeRecursively();
    dm_.avisarListas(ListaDeclaracoes);
    return c.r;
}

} // namespace kemst
