/*
 * Builds the diagnostic log as a list of text lines and writes it out as Windows-1252 bytes with
 * CRLF line ends. iniciar clears the list and writes the header, processes, windows and selected
 * settings. secao opens each examination's part. finalizar closes the log and appends a checksum
 * of everything before it. salvar writes the result. Calls go iniciar, then secao once per
 * examination, then finalizar, then salvar or bytes, because the checksum is taken from the lines
 * present when finalizar runs.
 */
#include "diagnostics/relatorio_diagnostico.h"

#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "storage/pastas.h"
#include "diagnostics/sistema_diagnostico.h"
#include "storage/texto1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSaveFile>

#include <array>

namespace kemst::diag {

namespace {

QString sep() { return QString::fromUtf16(Separador); }

// Builds the byte table of the reflected CRC-32 once, on first use, and keeps it for every later
// call.
const std::array<quint32, 256> &tabelaCrc()
{
    static const std::array<quint32, 256> t = [] {
        std::array<quint32, 256> r{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            r[n] = c;
        }
        return r;
    }();
    return t;
}

struct ItemConfig {
    const char16_t *rotulo, *secao, *nome;
};

} // namespace

// Runs the table-driven CRC over the bytes and returns the register with no final inversion, so an
// empty array gives 0xFFFFFFFF.
quint32 checksumRelatorio(const QByteArray &bytes)
{
    const auto &t = tabelaCrc();
    quint32 c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = t[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c;
}

CabecalhoRelatorio cabecalhoAtual(SistemaDiagnostico &s)
{
    CabecalhoRelatorio c;
    c.inicio = QDateTime::currentDateTime();
    // The date separator is the first non-letter of the short date format, for example '/' from
    // "dd/MM/yyyy". It stays a null QChar when the format has none.
    const QString curta = QLocale().dateFormat(QLocale::ShortFormat);
    for (QChar ch : curta)
        if (!ch.isLetter()) {
            c.separadorData = ch;
            break;
        }
    // applicationName is read only when an application object exists; otherwise the program name
    // is left empty.
    c.programa = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    c.versao = textoVersao(VersaoPrograma(), 4);
    c.pasta = pastaExecutavel() + u'/';
    c.caminhoBanco = CaminhoBanco;
    c.processos = s.processos();
    c.janelas = s.janelas();
    return c;
}

QString RelatorioDiagnostico::tituloSecao(int exame)
{
    static const char16_t *const titulos[] = {
        u"--- Configuração do Sistema",          u"--- Verificação Opções Regionais",
        u"--- Verificação Firebird",             u"--- Verificação Arquivo de Dados",
        u"--- Verificação Integridade dos Dados", u"--- Verificação Hardware de Rede",
        u"--- Verificação Conexão com a Internet",
    };
    // Any index outside 0 to 6 gives an empty title line instead of reading past the array.
    return exame >= 0 && exame < 7 ? QString::fromUtf16(titulos[exame]) : QString();
}

void RelatorioDiagnostico::iniciar(const CabecalhoRelatorio &c)
{
    linhas_.clear();
    secoes_ = 0;
    const QString d = c.separadorData;
    // The separator is wrapped in quotes inside the format, so with '/' the pattern becomes
    // dd'/'MM'/'yyyy' - 'HH:mm:ss and the character is printed literally.
    const QString quando = c.inicio.toString(QStringLiteral("dd'%1'MM'%1'yyyy' - 'HH:mm:ss").arg(d));
    linhas_ << sep() << QStringLiteral("--- Registro do Diagnóstico do Sistema") << QStringLiteral("---")
            << QStringLiteral("--- Executado em: ") + quando << sep() << QStringLiteral("---");
    linhas_ << QStringLiteral("--- Programa          : ") + c.programa
            << QStringLiteral("--- Versão do arquivo : ") + c.versao
            << QStringLiteral("--- Pasta de execução : ") + c.pasta
            << QStringLiteral("--- Arquivo de Dados  : ") + c.caminhoBanco << QStringLiteral("---") << QString();

    linhas_ << sep() << QStringLiteral("--- Lista de Processos em Execução") << QString();
    for (const QString &p : c.processos)
        linhas_ << QStringLiteral("    ") + p;
    linhas_ << QString() << QString();

    linhas_ << sep() << QStringLiteral("--- Lista de Tarefas em Execução") << QString();
    for (const QString &j : c.janelas)
        linhas_ << QStringLiteral("    ") + j;
    linhas_ << QString() << QString();

    linhas_ << sep() << QStringLiteral("--- Variáveis de Ambiente") << QString();
    // Each block is a heading followed by labelled values read by section and key. LerConfigVazio
    // supplies the value text after each label.
    const struct {
        const char16_t *titulo;
        std::initializer_list<ItemConfig> itens;
    } blocos[] = {
        {u"    * Arquivos",
         {{u"      + Caminho G           : ", u"Arquivos", u"CaminhoGA"},
          {u"      + Caminho R           : ", u"Arquivos", u"CaminhoRA"}}},
        {u"    * Backup",
         {{u"      + Ativo               : ", u"Backup", u"Ativo"},
          {u"      + Caminho Preventivo  : ", u"Backup", u"CaminhoCP"},
          {u"      + Caminho Normal      : ", u"Backup", u"CaminhoCS"},
          {u"      + Quantidade          : ", u"Backup", u"Quantidade"}}},
        {u"    * Proxy",
         {{u"      + Ativo               : ", u"Proxy", u"Ativo"},
          {u"      + Servidor            : ", u"Proxy", u"Servidor"},
          {u"      + Porta               : ", u"Proxy", u"Porta"},
          {u"      + Autenticação        : ", u"Proxy", u"Autenticacao"}}},
        {u"    * Rede",
         {{u"      + Caminho             : ", u"Rede", u"Caminho"},
          {u"      + Conexão             : ", u"Rede", u"Conexao"},
          {u"      + Servidor            : ", u"Rede", u"Servidor"}}},
        {u"    * Sistema", {{u"      + Caminho             : ", u"Sistema", u"Caminho"}}},
    };
    for (const auto &b : blocos) {
        linhas_ << QString::fromUtf16(b.titulo);
        for (const ItemConfig &i : b.itens)
            linhas_ << QString::fromUtf16(i.rotulo)
                           + LerConfigVazio(QString::fromUtf16(i.secao), QString::fromUtf16(i.nome));
        linhas_ << QString();
    }
}

void RelatorioDiagnostico::secao(int exame)
{
    // The counter puts a blank line before every section except the first.
    if (secoes_++ > 0)
        linhas_ << QString();
    linhas_ << sep() << tituloSecao(exame) << QString();
}

void RelatorioDiagnostico::finalizar()
{
    linhas_ << QString() << sep() << QStringLiteral("--- Fim do Registro") << sep();
    // The checksum covers every line written so far, including the end marker, encoded exactly as
    // bytes() encodes them. The checksum line itself is not covered.
    linhas_ << QString::number(checksumRelatorio(bytes()));
}

QByteArray RelatorioDiagnostico::bytes() const
{
    QByteArray b;
    for (const QString &l : linhas_) {
        // Each line is converted to Windows-1252 and terminated with CRLF, so the file matches
        // what the checksum was computed on.
        b += paraWin1252(l);
        b += "\r\n";
    }
    return b;
}

bool RelatorioDiagnostico::salvar(const QString &arquivo, QString *erro) const
{
    QSaveFile f(arquivo);
    // QSaveFile replaces the target only when commit succeeds, so a failed open, write or commit
    // leaves any earlier file in place. The message, when asked for, names the path with native
    // separators.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes()) < 0 || !f.commit()) {
        if (erro)
            *erro = QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(QDir::toNativeSeparators(arquivo), f.errorString());
        return false;
    }
    return true;
}

QString arquivoRelatorio() { return pastaPrograma() + QStringLiteral("/DiagLOG.txt"); }

// Gives "DiagLog" followed by the date-time stamp, with no extension added.
QString nomeCopiaRelatorio(const QDateTime &agora) { return QStringLiteral("DiagLog") + CarimboDataHora(agora); }

QString pastaCopiaRelatorio()
{
    // Uses the configured CaminhoGA folder, falls back to the user's default folder when that is
    // empty, and creates the folder before returning it.
    QString pasta = LerPasta(QStringLiteral("Arquivos"), QStringLiteral("CaminhoGA"));
    if (pasta.isEmpty())
        pasta = pastaPadraoUsuario();
    QDir().mkpath(pasta);
    return pasta;
}

} // namespace kemst::diag
