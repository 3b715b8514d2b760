#include "geracao_arquivos.h"

#include "auxiliares.h"
#include "cifra.h"
#include "configuracoes.h"
#include "dmkemst.h"
#include "interacao.h"
#include "pastas.h"
#include "registro_fixo.h"
#include "regras_validacao.h"
#include "texto1252.h"
#include "texto_guia.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QThread>

namespace kemst {

namespace {

const QString Crlf = QStringLiteral("\r\n");

#if defined(_WIN32)
#define KEMST_STDCALL __stdcall
#else
#define KEMST_STDCALL
#endif
using FuncaoMidia = int(KEMST_STDCALL *)(const char *, const char *, const char *, const char *, const char *, const char *,
                                         const char *, const char *, const char *, const char *, const char *, const char *,
                                         const char *, const char *, char *);

constexpr char16_t TextoAcessoPadrao[] = u"KST03ACESS";
constexpr char16_t ChaveMidiaPadrao[] = u"QXD-KEMST03-CHAVE1";
constexpr char16_t SitePadrao[] = u"http://www.fazenda.qx.gov.br/kemst";

QString pastaComBarra(const QString &pasta)
{
    QString p = QDir::cleanPath(pasta.trimmed());
    return p.endsWith(u'/') ? p : p + u'/';
}

} // namespace

Comprovante textoComprovante(const QString &sigla, const QString &gcgcte, int mes, int ano, const QString &site)
{
    Comprovante c;
    QStringList l;
    l << QStringLiteral("  Apontamos o recebimento do arquivo descrito  acima.  Para  sua maior")
      << QStringLiteral("segurança quanto a entrega de sua Guia Informativa,  recomendamos     ")
      << QStringLiteral("verificar  na  caixa postal  que V.Sa. escolheu  quando da transmissão")
      << QStringLiteral("do arquivo, o recibo  definitivo  da  KEM-ST remetida.");
    if (sigla == u"QX")
        l << QStringLiteral("  Caso ocorra qualquer  problema no recebimento  de suas mensagens, os")
          << QStringLiteral("recibos definitivos poderão ser consultados on-line no endereço:") << QString()
          << QString(21, u' ') + site;
    l << QString() << QStringLiteral("KEM-ST Transmitida") << QString(70, u'-')
      << QStringLiteral("INSCRIÇÃO           REFERÊNCIA") << QString(70, u'-');
    c.inicio = l.join(Crlf) + Crlf;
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
    return pastaExecutavel() + QStringLiteral("/GerarMidiaQXD.dll");
#else
    return pastaExecutavel() + QStringLiteral("/GerarMidiaQXD.so");
#endif
}

bool iniciarTransmissor(const QString &arquivo)
{
    // "brumdal.ini" is read the way Windows reads profile files: sections and keys
    // without regard to case, values as written (backslashes included).
    QFile ini(pastaWindows() + QStringLiteral("/brumdal.ini"));
    if (!ini.exists() || !ini.open(QIODevice::ReadOnly))
        return false;
    QString pasta = QStringLiteral("C:\\Brumdal");
    bool naSecao = false;
    for (const QString &bruta : deWin1252(ini.readAll()).split(u'\n')) {
        const QString l = bruta.trimmed();
        if (l.startsWith(u'[')) {
            naSecao = l.compare(QStringLiteral("[Instalacao]"), Qt::CaseInsensitive) == 0;
        } else if (naSecao) {
            const qsizetype igual = l.indexOf(u'=');
            if (igual > 0 && l.left(igual).trimmed().compare(QStringLiteral("Diretorio"), Qt::CaseInsensitive) == 0) {
                pasta = l.mid(igual + 1).trimmed();
                break;
            }
        }
    }
    const QString programa = pastaComBarra(QDir::fromNativeSeparators(pasta)) + QStringLiteral("QXD.EXE");
    if (!QFile::exists(programa))
        return false;
    return QProcess::startDetached(programa, {arquivo});
}

GeracaoArquivos::GeracaoArquivos(TDMKEMST &dm, RegrasValidacao &regras, Interacao &i, Progresso &p)
    : dm_(dm), regras_(regras), i_(i), p_(p)
{
}

QString GeracaoArquivos::pastaTrabalho() const { return pastaPrograma() + QStringLiteral("/Arquivos/Temp"); }

namespace {

// The receipt of the declaration being generated; a failure to write it is shown and the
// run goes on.
class Recibo {
public:
    Recibo(Interacao &i, const QString &caminho) : i_(i), f_(caminho) {}
    void abrir()
    {
        if (!f_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            falha(f_.errorString());
    }
    void escrever(const QString &t)
    {
        if (mostrado_)
            return;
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

struct FimDaGeracao {}; // the run ends at once (its message has been shown)

} // namespace

ResultadoGeracao GeracaoArquivos::gerar(const QVector<EntradaGuia> &marcadas, const QString &destino)
{
    ResultadoGeracao r;
    dm_.commit();
    if (marcadas.isEmpty()) {
        i_.mensagem(QStringLiteral("Atenção"), QStringLiteral("Nenhuma KEM-ST selecionada. Não é possível continuar.   "),
                    Icone::Aviso);
        return r;
    }
    const QString trabalho = pastaTrabalho();
    auto apagarTrabalho = [&] { QDir(trabalho).removeRecursively(); };
    const QString pastaDestino = pastaComBarra(destino);
    QString ultimoArquivo;
    try {
        // Gate: the declaration rules once more, in list order.
        for (const EntradaGuia &e : marcadas) {
            const TArrayOfCodErros erros = regras_.consisteGuia(e.chave);
            if (erros.isEmpty())
                continue;
            InserirErros(dm_, e.chave, erros);
            dm_.inconsistenteUpdate(e.chave, QStringLiteral("S"));
            dm_.commit();
            i_.mensagem(QStringLiteral("Atenção"),
                        QStringLiteral("Foram encontradas guias inconsistentes.\rA tela de geração será recarregada ."),
                        Icone::Aviso);
            dm_.avisarListas(ListaDeclaracoes);
            r.recarregar = true;
            return r;
        }

        const qint64 total = marcadas.size();
        p_.linha(QStringLiteral("Gerando Arquivo..."));
        p_.passo(0, total);
        QDir().mkpath(trabalho);
        const QDate hoje = agora().date();
        qint64 passo = 0;
        for (const EntradaGuia &e : marcadas) {
            const ChaveDeclaracao &c = e.chave;
            const QString mes = PreencherZeros(QString::number(c.gmes), QStringLiteral("E"), 2);
            const QString ano = QString::number(c.gano);
            if (!(c.gano < hoje.year() || (c.gano == hoje.year() && c.gmes < hoje.month()))) {
                i_.mensagem(QStringLiteral("Erro"),
                            QStringLiteral("A transmissão é permitida apenas para guias de períodos anteriores ao mês atual.\r"
                                           "O arquivo refererente a KEM-ST do período ")
                                + mes + u'/' + ano + QStringLiteral(" não será gerado."),
                            Icone::Aviso);
                p_.passo(++passo, total);
                continue;
            }
            // one stem, one moment: the file and its text carry the same stamp
            const QString raiz = QStringLiteral("KST03_") + mes + ano + u'_' + c.gcgcte + CarimboDataHora(agora());
            const QString nomeMidia = raiz + QStringLiteral(".QXD");
            const QString caminhoMidia = pastaDestino + nomeMidia;
            const QString caminhoTexto = trabalho + u'/' + raiz + QStringLiteral(".TXT");
            const QString caminhoRecibo = trabalho + QStringLiteral("/compkst.txt");
            const Comprovante comp = textoComprovante(e.sigla, c.gcgcte, c.gmes, c.gano, siteRecibo());
            Recibo recibo(i_, caminhoRecibo);
            recibo.abrir();
            recibo.escrever(comp.inicio);

            QFile arquivoTexto(caminhoTexto);
            if (!arquivoTexto.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                i_.mensagem(QStringLiteral("Erro"), QStringLiteral("O caminho do Arquivo é inválido.    "), Icone::Aviso);
                throw FimDaGeracao{};
            }
            p_.passo(++passo, total);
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
                arquivoTexto.remove();
                recibo.fechar();
                i_.mensagem(QStringLiteral("Erro"),
                            QStringLiteral("O arquivo da KEM-ST da IE ") + FormatarCGCTE(c.gcgcte, true)
                                + QStringLiteral(" do período ") + mes + u'/' + ano + QStringLiteral(" não será gerado.\r\r")
                                + x.mensagem(),
                            Icone::Aviso);
                continue;
            }
            recibo.escrever(comp.guia);

            const QByteArray bytes = paraWin1252(texto);
            const bool gravado = arquivoTexto.write(bytes) == bytes.size();
            arquivoTexto.close();
            QFile releitura(caminhoTexto);
            const bool confere = gravado && releitura.open(QIODevice::ReadOnly) && releitura.readAll() == bytes;
            releitura.close();
            if (!confere) {
                i_.mensagem(QStringLiteral("Erro"),
                            QStringLiteral("O arquivo de transmissão para a IE ") + FormatarCGCTE(c.gcgcte, true)
                                + QStringLiteral(" não foi gerado corretamente. Tente novamente após a conclusão da geração "
                                                 "dos demais arquivos."),
                            Icone::Aviso);
                r.falhou = true;
            }
            recibo.escrever(comp.fim);
            recibo.fechar();

            if (!r.falhou && QFile::exists(caminhoTexto)) {
                QLibrary lib(arquivoBibliotecaMidia());
                auto funcao = lib.load() ? reinterpret_cast<FuncaoMidia>(lib.resolve("GerarMidiaQxdEx")) : nullptr;
                if (!funcao) {
                    i_.mensagem(QStringLiteral("Erro"),
                                QStringLiteral("Problemas ao tentar carregar GeraMidiaQxd.dll - Não foi possível gerar o arquivo!"),
                                Icone::Erro);
                    r.falhou = true;
                } else {
                    const Versao v = VersaoPrograma();
                    const QByteArray a1 = QFile::encodeName(caminhoTexto) + ",txt,1";
                    const QByteArray a2 = QFile::encodeName(caminhoMidia);
                    const QByteArray a3 = QFile::encodeName(caminhoRecibo);
                    const QByteArray a7 = paraWin1252(textoAcessoMidia());
                    QByteArray a14 = paraWin1252(chaveMidia());
                    const QByteArray a9 = QByteArray::number(v[0]), a10 = QByteArray::number(v[1]),
                                     a11 = QByteArray::number(v[2]);
                    const QByteArray a12 = paraWin1252(e.sigla), a13 = paraWin1252(mes + ano);
                    char erro[256] = {};
                    const int res = funcao(a1.constData(), a2.constData(), a3.constData(), "CL_PADRAO", "KEMST03", "KEM-ST v3",
                                           a7.constData(), "01", a9.constData(), a10.constData(), a11.constData(),
                                           a12.constData(), a13.constData(), a14.constData(), erro);
                    a14.fill('\0');
                    if (res == 1) {
                        erro[255] = '\0';
                        i_.mensagem(QStringLiteral("Erro"), deWin1252(QByteArray(erro)), Icone::Erro);
                        r.falhou = true;
                    } else if (!QFile::exists(caminhoMidia)) {
                        i_.mensagem(QStringLiteral("Erro"),
                                    QStringLiteral("O arquivo de transmissão ") + caminhoMidia
                                        + QStringLiteral(" não foi criado. Não foi possível gerar o arquivo!"),
                                    Icone::Erro);
                        r.falhou = true;
                    } else {
                        // the generation date only for a declaration whose file exists
                        dm_.updateGeradas(c, DataParaTexto(hoje));
                        dm_.commit();
                        ++r.geradas;
                        r.arquivos << caminhoMidia;
                        ultimoArquivo = nomeMidia;
                    }
                }
                lib.unload();
            }
            QThread::msleep(10);
        }

        if (r.geradas > 0 && !r.falhou) {
            p_.linha(QStringLiteral("Geração Concluída."));
            const QString pergunta = QStringLiteral("Deseja transmitir para a TESORIA de destino desta KEM-ST agora?");
            QString texto;
            if (marcadas.size() == 1)
                texto = QStringLiteral("O Arquivo gerado está no caminho ") + pastaDestino + ultimoArquivo + u'.'
                        + QStringLiteral("\r\r")
                        + QStringLiteral("Este arquivo deverá ser transmitido pelo QXD, que gravará o recibo no mesmo.")
                        + QStringLiteral("\r\r") + pergunta;
            else
                texto = QStringLiteral("Os Arquivos gerados estão no caminho ") + pastaDestino.chopped(1) + u'.'
                        + QStringLiteral("\r\r")
                        + QStringLiteral("Estes arquivos deverão ser transmitidos pelo QXD, que gravará o recibo nos mesmos.")
                        + QStringLiteral("\r\r") + pergunta;
            if (i_.pergunta(QStringLiteral("Aviso"), texto, Icone::Pergunta) && iniciar)
                iniciar(marcadas.size() == 1 ? pastaDestino + ultimoArquivo : QString());
            r.concluida = true;
        } else {
            p_.passo(0, total);
            p_.linha(QStringLiteral("Geração Interrompida."));
        }
    } catch (const FimDaGeracao &) {
        p_.passo(0, marcadas.size());
        p_.linha(QStringLiteral("Geração Interrompida."));
    } catch (const banco::ErroBanco &x) {
        i_.mensagem(QStringLiteral("Atenção"), QStringLiteral("Erro inesperado ao tentar gerar o Arquivo.\r\r") + x.texto(),
                    Icone::Aviso);
        p_.linha(QStringLiteral("Geração Interrompida."));
    } catch (const std::exception &x) {
        i_.mensagem(QStringLiteral("Atenção"),
                    QStringLiteral("Erro inesperado ao tentar gerar o Arquivo.\r\r") + QString::fromUtf8(x.what()), Icone::Aviso);
        p_.linha(QStringLiteral("Geração Interrompida."));
    }
    apagarTrabalho();
    dm_.avisarListas(ListaDeclaracoes);
    return r;
}

} // namespace kemst
