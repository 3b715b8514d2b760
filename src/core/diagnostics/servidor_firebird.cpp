/*
 * Locates the programs' embedded Firebird root, then checks and drives the Firebird server through
 * a SistemaDiagnostico, which handles every file, process, systemd and library query.
 * ServidorInstalado must run first. It fills the EstadoInstalacao that JanelaServidor,
 * JanelaGuardian and the service checks read. The tipo it sets decides whether NomeServidor
 * returns any name at all. Start and stop requests poll the unit state with short waits that keep
 * the event loop turning. TFileVersionData reads only a file's Firebird build text.
 */
#include "diagnostics/servidor_firebird.h"

#include "storage/pastas.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace kemst::diag {

namespace {

// Entries 0 to 5 for the Firebird kind.
const char16_t *const NomesFirebird[] = {
    u"libEngine12.so", u"fbguard", u"firebird", u"fbguard", u"firebird3.0.service", u"firebird3.0.service",
};

// Where a system server keeps its programs.
const char16_t PastaProgramasSistema[] = u"/usr/sbin";

void esperar(int ms)
{
    // A wait of zero or less returns at once. Otherwise the thread sleeps, then handles pending
    // events, but only when an application object exists.
    if (ms <= 0)
        return;
    QThread::msleep(ulong(ms));
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

void TFileVersionData::setWorkFileName(const QString &arquivo)
{
    arquivo_ = arquivo;
    // Every text is cleared before the file is checked, so an empty or missing name leaves all
    // fields empty instead of keeping the previous file's texts.
    CompanyName.clear();
    FileDescription.clear();
    FileVersion.clear();
    InternalName.clear();
    LegalCopyright.clear();
    LegalTrademarks.clear();
    OriginalFilename.clear();
    ProductName.clear();
    ProductVersion.clear();
    Comments.clear();
    if (arquivo.isEmpty() || !s_.existeArquivo(arquivo))
        return;
    // The version text is capped at 255 characters. ProductName and ProductVersion are set only
    // when a build text was found, so a non-Firebird file leaves them empty.
    FileVersion = s_.versaoFirebird(arquivo).left(255);
    if (!FileVersion.isEmpty()) {
        ProductName = QStringLiteral("Firebird");
        ProductVersion = FileVersion;
    }
}

QString ServidorFirebird::PastaServidor()
{
    // FIREBIRD wins over the folder beside the executable, and that folder counts only when it
    // holds firebird.conf.
    QString raiz = s_.variavel(QStringLiteral("FIREBIRD"));
    if (raiz.isEmpty()) {
        const QString aoLado = pastaExecutavel() + QStringLiteral("/firebird");
        if (s_.existeArquivo(aoLado + QStringLiteral("/firebird.conf")))
            raiz = aoLado;
    }
    // Trailing slashes are removed but a lone root is kept: "/opt/fb//" becomes "/opt/fb", while
    // "/" stays "/".
    while (raiz.size() > 1 && raiz.endsWith(u'/'))
        raiz.chop(1);
    return raiz;
}

bool ServidorFirebird::ServidorInstalado()
{
    // The state is rebuilt from scratch on each call. tipo must be Firebird before the first
    // NomeServidor call, because NomeServidor answers only for that kind.
    e_ = EstadoInstalacao{};
    e_.raiz = PastaServidor();
    e_.bin = e_.raiz + QStringLiteral("/plugins");
    e_.tipo = TipoServidor::Firebird;
    e_.programaServidor = e_.bin + u'/' + NomeServidor(NomeProgramaServidor);
    bool instalado = false;
    // A missing engine plugin sets tipo to Nenhum. Every later NomeServidor call then returns
    // empty, so the guardian, service and process names stay empty and the later checks report
    // nothing.
    if (s_.existeArquivo(e_.programaServidor))
        instalado = !e_.raiz.isEmpty() && s_.existePasta(e_.raiz);
    else
        e_.tipo = TipoServidor::Nenhum;
    // the guardian belongs to a server installed on the machine
    const QString guardian = NomeServidor(NomeProgramaGuardian);
    // The guardian is looked for in the system program folder, not under the embedded root.
    e_.programaGuardian = guardian.isEmpty() ? QString() : QString::fromUtf16(PastaProgramasSistema) + u'/' + guardian;
    e_.servicoGuardian = NomeServidor(NomeServicoGuardian);
    e_.janelaGuardian = NomeServidor(NomeJanelaGuardian);
    e_.servicoServidor = NomeServidor(NomeServicoServidor);
    e_.janelaServidor = NomeServidor(NomeJanelaServidor);
    // Where systemd is present, the guardian also needs a unit that systemd knows, shown by a
    // non-empty description.
    if (EhWindowsNT())
        e_.guardianInstalado = !e_.programaGuardian.isEmpty() && s_.existeArquivo(e_.programaGuardian)
                               && !ConfigServico(e_.servicoGuardian).nomeExibicao.isEmpty();
    else
        e_.guardianInstalado = !e_.programaGuardian.isEmpty() && s_.existeArquivo(e_.programaGuardian);
    return instalado;
}

QString ServidorFirebird::NomeServidor(int entrada) const
{
    // Only entries 0 to 5 of the Firebird kind have names. Any other index or kind gives an empty
    // text.
    if (e_.tipo != TipoServidor::Firebird || entrada < 0 || entrada > 5)
        return {};
    return QString::fromUtf16(NomesFirebird[entrada]);
}

bool ServidorFirebird::EhWindowsNT() { return s_.temServicos(); }

bool ServidorFirebird::JanelaServidor()
{
    // A running process with the server's name is enough. Otherwise the plugin is test-loaded into
    // this process, which counts as the server running as an application.
    if (!e_.janelaServidor.isEmpty() && s_.processoRodando(e_.janelaServidor))
        return true;
    return !e_.programaServidor.isEmpty() && s_.existeArquivo(e_.programaServidor)
           && s_.carregaBiblioteca(e_.programaServidor);
}

bool ServidorFirebird::JanelaGuardian()
{
    return !e_.janelaGuardian.isEmpty() && s_.processoRodando(e_.janelaGuardian);
}

bool ServidorFirebird::ServicoServidorRodando()
{
    return !e_.servicoServidor.isEmpty() && EhWindowsNT() && EstadoServico(e_.servicoServidor) == ServicoRodando;
}

bool ServidorFirebird::ServicoGuardianRodando()
{
    return !e_.servicoGuardian.isEmpty() && EhWindowsNT() && EstadoServico(e_.servicoGuardian) == ServicoRodando;
}

int ServidorFirebird::EstadoServico(const QString &nome)
{
    if (nome.isEmpty())
        return ServicoDesconhecido;
    return s_.estadoServico(nome);
}

ConfigServicoInfo ServidorFirebird::ConfigServico(const QString &nome)
{
    if (nome.isEmpty())
        return {};
    return s_.configServico(nome);
}

int ServidorFirebird::IniciarServico(const QString &nome)
{
    // Only a stopped unit is started, and any other state comes back untouched. After a successful
    // request the state is read up to 10 times, esperaMs apart. With the default 1000 ms the call
    // waits at most about 10 s and may return a state that is not yet running.
    int estado = EstadoServico(nome);
    if (estado != ServicoParado)
        return estado;
    if (!s_.iniciarUnidade(nome))
        return ServicoDesconhecido;
    for (int k = 0; k < 10; ++k) {
        esperar(esperaMs);
        estado = EstadoServico(nome);
        if (estado == ServicoRodando)
            break;
    }
    return estado;
}

int ServidorFirebird::PararServico(const QString &nome)
{
    // Works like IniciarServico in reverse: only a running unit is stopped, and polling ends early
    // once the state reads stopped.
    int estado = EstadoServico(nome);
    if (estado != ServicoRodando)
        return estado;
    if (!s_.pararUnidade(nome))
        return ServicoDesconhecido;
    for (int k = 0; k < 10; ++k) {
        esperar(esperaMs);
        estado = EstadoServico(nome);
        if (estado == ServicoParado)
            break;
    }
    return estado;
}

bool ServidorFirebird::ServicosDependentes(const QString &nome, bool ativos, TServiceList &lista)
{
    Q_UNUSED(ativos);
    lista.clear();
    // The list is always left empty. The result only tells whether systemd knows the unit, judged
    // by a non-empty description.
    return !ConfigServico(nome).nomeExibicao.isEmpty();
}

QString ServidorFirebird::PastaSistema()
{
    // When KEMST_PASTA_SISTEMA is set and not empty, it replaces the fixed library folder.
    const QString sistema = s_.variavel(QStringLiteral("KEMST_PASTA_SISTEMA"));
    if (!sistema.isEmpty())
        return sistema;
    return QStringLiteral("/usr/lib/x86_64-linux-gnu");
}

QString bibliotecaClienteEmUso(SistemaDiagnostico &s)
{
    // A client library beside the executable wins. Otherwise the path is built in the system
    // folder without checking that the file exists there.
    const QString aoLado = pastaExecutavel() + QStringLiteral("/libfbclient.so.2");
    if (s.existeArquivo(aoLado))
        return aoLado;
    return ServidorFirebird(s).PastaSistema() + QStringLiteral("/libfbclient.so.2");
}

} // namespace kemst::diag
