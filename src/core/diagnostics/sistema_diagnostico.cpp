/*
 * SistemaDiagnostico is the single route by which the diagnostics reach the operating system. It
 * covers file and folder checks, environment variables, the process list read from /proc, and
 * systemd units over the D-Bus system bus. It also test-loads libraries, scans a binary for its
 * Firebird build text, gathers machine, memory and network facts, and runs blocking HTTP and TCP
 * probes. sistemaPadrao returns the replacement installed by definirSistemaPadrao, or else one
 * static instance. Unit queries share caminhoUnidade and propriedadeUnidade, while starting and
 * stopping go through acaoUnidade, which only queues a systemd job.
 */
#include "diagnostics/sistema_diagnostico.h"

#include "storage/pastas.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusObjectPath>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLibrary>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <pwd.h>

namespace kemst::diag {

namespace {

// The replacement returned by sistemaPadrao while this is non-null; nothing here deletes it.
SistemaDiagnostico *g_sistema = nullptr;

const QString Systemd = QStringLiteral("org.freedesktop.systemd1");
const QString CaminhoSystemd = QStringLiteral("/org/freedesktop/systemd1");
const QString GerenteSystemd = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString UnidadeSystemd = QStringLiteral("org.freedesktop.systemd1.Unit");

// The object path of a unit (loaded on demand); empty when systemd does not answer.
QString caminhoUnidade(const QString &unidade)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return {};
    QDBusInterface gerente(Systemd, CaminhoSystemd, GerenteSystemd, bus);
    if (!gerente.isValid())
        return {};
    // A path alone does not prove the unit exists, which is why estadoServico and configServico
    // also reject a LoadState of "not-found".
    QDBusReply<QDBusObjectPath> r = gerente.call(QStringLiteral("LoadUnit"), unidade);
    if (!r.isValid())
        return {};
    return r.value().path();
}

QVariant propriedadeUnidade(const QString &caminho, const char *nome)
{
    // A failed interface or read gives an invalid QVariant, whose text is empty.
    QDBusInterface u(Systemd, caminho, UnidadeSystemd, QDBusConnection::systemBus());
    if (!u.isValid())
        return {};
    return u.property(nome);
}

bool acaoUnidade(const char *metodo, const QString &unidade, QString *erro)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusInterface gerente(Systemd, CaminhoSystemd, GerenteSystemd, bus);
    if (!bus.isConnected() || !gerente.isValid()) {
        if (erro)
            *erro = QStringLiteral("O systemd não está disponível neste computador.");
        return false;
    }
    // Job mode "replace" lets the new job supersede a conflicting queued one. A valid reply only
    // means the job was queued, which is why IniciarServico and PararServico poll the state
    // afterwards.
    QDBusReply<QDBusObjectPath> r = gerente.call(QString::fromLatin1(metodo), unidade, QStringLiteral("replace"));
    if (!r.isValid()) {
        if (erro)
            *erro = r.error().message();
        return false;
    }
    return true;
}

// Lines "Nome: valor" of a /proc file.
QHash<QString, QString> camposProc(const QString &arquivo, QChar separador = u':')
{
    QHash<QString, QString> r;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return r;
    const QList<QByteArray> linhas = f.readAll().split('\n');
    for (const QByteArray &l : linhas) {
        const QString t = QString::fromUtf8(l);
        const qsizetype i = t.indexOf(separador);
        // Lines without the separator (i == -1) or starting with it (i == 0) are skipped.
        if (i <= 0)
            continue;
        const QString nome = t.left(i).trimmed();
        // Only the first value of a name is kept. /proc/cpuinfo repeats each field for every
        // processor, so the first processor's values win.
        if (!r.contains(nome))
            r.insert(nome, t.mid(i + 1).trimmed());
    }
    return r;
}

qint64 kibibytes(const QHash<QString, QString> &m, const QString &nome)
{
    if (!m.contains(nome))
        return -1;
    bool ok = false;
    // The first word is the number in kB: "8048576 kB" gives 8048576 * 1024 bytes. A missing or
    // non-numeric field gives -1.
    const qint64 v = m.value(nome).section(u' ', 0, 0).toLongLong(&ok);
    return ok ? v * 1024 : -1;
}

QString lerPrimeiraLinha(const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(f.readLine()).trimmed();
}

QStringList pids()
{
    QStringList r;
    const QStringList l = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &n : l) {
        bool ok = false;
        n.toInt(&ok);
        if (ok)
            r << n;
    }
    // Sorted as numbers, so "9" comes before "10"; a text sort would put "10" first.
    std::sort(r.begin(), r.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    return r;
}

// The classic test of the Pentium division fault.
bool divisaoCorreta()
{
    // volatile stops the compiler from working out the division ahead of time, so the processor
    // itself computes it. A remainder strictly between -1 and 1 counts as correct.
    volatile double x = 4195835.0, y = 3145727.0;
    const double z = x - (x / y) * y;
    return z > -1.0 && z < 1.0;
}

} // namespace

SistemaDiagnostico &sistemaPadrao()
{
    // Created on first use and kept for the life of the process.
    static SistemaDiagnostico real;
    return g_sistema ? *g_sistema : real;
}

// Passing null brings back the static instance.
void definirSistemaPadrao(SistemaDiagnostico *s) { g_sistema = s; }

bool SistemaDiagnostico::existeArquivo(const QString &caminho) { return QFileInfo(caminho).isFile(); }
bool SistemaDiagnostico::existePasta(const QString &caminho) { return !caminho.isEmpty() && QFileInfo(caminho).isDir(); }

QStringList SistemaDiagnostico::arquivos(const QString &pasta, const QString &filtro)
{
    // filtro is a wildcard pattern. Only files are listed, sorted by name without regard to case.
    return QDir(pasta).entryList({filtro}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString SistemaDiagnostico::variavel(const QString &nome) { return qEnvironmentVariable(nome.toLocal8Bit().constData()); }

QStringList SistemaDiagnostico::processos()
{
    QStringList r;
    for (const QString &p : pids()) {
        const QString exe = QFileInfo(QStringLiteral("/proc/") + p + QStringLiteral("/exe")).symLinkTarget();
        // programs living only in memory have no path to show
        if (exe.startsWith(u'/') && !exe.startsWith(QStringLiteral("/memfd:")))
            r << exe;
    }
    return r;
}

QStringList SistemaDiagnostico::janelas() { return {}; }

bool SistemaDiagnostico::processoRodando(const QString &nomePrograma)
{
    // Matches against /proc/<pid>/comm, the kernel's short process name cut to 15 characters, so a
    // longer name never matches.
    for (const QString &p : pids())
        if (lerPrimeiraLinha(QStringLiteral("/proc/") + p + QStringLiteral("/comm")) == nomePrograma)
            return true;
    return false;
}

bool SistemaDiagnostico::temServicos()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // True only when the system bus is reachable and the systemd name is registered on it.
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(Systemd).value();
}

int SistemaDiagnostico::estadoServico(const QString &unidade)
{
    const QString c = caminhoUnidade(unidade);
    // A bus that does not answer and a unit with no file both give ServicoDesconhecido.
    if (c.isEmpty() || propriedadeUnidade(c, "LoadState").toString() == u"not-found")
        return ServicoDesconhecido;
    const QString a = propriedadeUnidade(c, "ActiveState").toString();
    if (a == u"active")
        return ServicoRodando;
    // A failed unit counts as stopped, so IniciarServico will try to start it.
    if (a == u"inactive" || a == u"failed")
        return ServicoParado;
    if (a == u"activating")
        return ServicoIniciando;
    if (a == u"deactivating")
        return ServicoParando;
    if (a == u"reloading")
        return ServicoContinuando;
    return ServicoDesconhecido;
}

ConfigServicoInfo SistemaDiagnostico::configServico(const QString &unidade)
{
    ConfigServicoInfo r;
    const QString c = caminhoUnidade(unidade);
    if (c.isEmpty() || propriedadeUnidade(c, "LoadState").toString() == u"not-found")
        return r;
    r.nomeExibicao = propriedadeUnidade(c, "Description").toString();
    const QString arquivo = propriedadeUnidade(c, "UnitFileState").toString();
    // enabled: starts with the machine; disabled: started on demand; masked: never
    r.automatico = arquivo.startsWith(u"enabled");
    // Prefix matching also covers "enabled-runtime" and "masked-runtime". A state such as "static"
    // is neither, so it counts as enabled but not automatic.
    r.habilitado = !arquivo.startsWith(u"masked");
    r.rodando = propriedadeUnidade(c, "ActiveState").toString() == u"active";
    return r;
}

bool SistemaDiagnostico::iniciarUnidade(const QString &unidade, QString *erro)
{
    return acaoUnidade("StartUnit", unidade, erro);
}

bool SistemaDiagnostico::pararUnidade(const QString &unidade, QString *erro) { return acaoUnidade("StopUnit", unidade, erro); }

bool SistemaDiagnostico::iniciarPrograma(const QString &programa, const QStringList &args, const QString &pasta,
                                         QString *erro)
{
    QProcess p;
    p.setProgram(programa);
    p.setArguments(args);
    p.setWorkingDirectory(pasta);
    // startDetached leaves the program running independently of this QProcess object.
    if (p.startDetached())
        return true;
    if (erro)
        *erro = p.errorString();
    return false;
}

int SistemaDiagnostico::encerrarProcessos(const QString &nomePrograma)
{
    int n = 0;
    // Sends SIGTERM to each process whose short name matches and counts only those the signal
    // reached. It does not wait for them to exit.
    for (const QString &p : pids())
        if (lerPrimeiraLinha(QStringLiteral("/proc/") + p + QStringLiteral("/comm")) == nomePrograma
            && ::kill(pid_t(p.toInt()), SIGTERM) == 0)
            ++n;
    return n;
}

bool SistemaDiagnostico::carregaBiblioteca(const QString &caminho, QString *erro)
{
    QLibrary lib(caminho);
    if (lib.load()) {
        // only a probe: the engine's own plugin loader must be the one that keeps it (a
        // module it finds already loaded this way is refused as having no entry point)
        lib.unload();
        return true;
    }
    if (erro)
        *erro = lib.errorString();
    return false;
}

Versao SistemaDiagnostico::versaoArquivo(const QString &caminho) { return VersaoArquivo(caminho); }

QString SistemaDiagnostico::versaoFirebird(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = f.readAll();
    // build texts look like "LI-V3.0.11.33637 Firebird 3.0"; the one whose first number
    // is the product's major version is the product version
    const QByteArray marca(" Firebird ");
    // Each " Firebird " occurrence is tried in turn. For the text above, the backward walk over
    // digits and dots (at most 24 bytes) stops at '3', and the two bytes before it are "-V".
    // versao is then "3.0.11.33637", with three dots. The bytes after the mark start "3.0", whose
    // part before the first dot, "3", equals versao's first number, so it is returned.
    for (qsizetype i = d.indexOf(marca); i >= 0; i = d.indexOf(marca, i + 1)) {
        qsizetype ini = i;
        while (ini > 0 && i - ini < 24 && (std::isdigit(uchar(d[ini - 1])) || d[ini - 1] == '.'))
            --ini;
        // A candidate with no "-V" right before it, or too near the start of the data, is skipped.
        if (ini < 2 || d[ini - 1] != 'V' || d[ini - 2] != '-')
            continue;
        const QString versao = QString::fromLatin1(d.mid(ini, i - ini));
        const QString produto = QString::fromLatin1(d.mid(i + marca.size(), 8)).section(u'.', 0, 0);
        if (versao.count(u'.') == 3 && versao.section(u'.', 0, 0) == produto)
            return versao;
    }
    return {};
}

InfoMaquina SistemaDiagnostico::maquina()
{
    InfoMaquina m;
    // The fields come from the first processor listed, and MHz is rounded to a whole number.
    const auto cpu = camposProc(QStringLiteral("/proc/cpuinfo"));
    m.fabricante = cpu.value(QStringLiteral("vendor_id")).trimmed();
    m.nomeCpu = cpu.value(QStringLiteral("model name")).trimmed();
    if (cpu.contains(QStringLiteral("cpu MHz")))
        m.frequencia = QString::number(qRound(cpu.value(QStringLiteral("cpu MHz")).toDouble()));
    m.familia = cpu.value(QStringLiteral("cpu family"));
    m.modelo = cpu.value(QStringLiteral("model"));
    m.processadores = QString::number(QThread::idealThreadCount());
    const QString arq = QSysInfo::currentCpuArchitecture();
    m.cpu64 = arq.contains(QStringLiteral("64")) ? QStringLiteral("true") : QStringLiteral("false");
    m.fdivOk = divisaoCorreta() ? QStringLiteral("true") : QStringLiteral("false");

    m.pastaAtual = QDir::currentPath();
    m.pastaProgramas = pastaExecutavel();
    m.pastaSistema = QStringLiteral("/usr/lib/x86_64-linux-gnu");
    m.pastaTemp = QDir::tempPath();
    m.pastaWindows = pastaWindows();

    m.dominio = QHostInfo::localDomainName().trimmed();
    m.computador = QSysInfo::machineHostName().trimmed();
    // getpwuid may find no entry and return null, which leaves usuario empty.
    if (const passwd *pw = ::getpwuid(::getuid()))
        m.usuario = QString::fromLocal8Bit(pw->pw_name).trimmed();

    const auto mem = camposProc(QStringLiteral("/proc/meminfo"));
    m.memoriaFisicaTotal = kibibytes(mem, QStringLiteral("MemTotal"));
    // MemAvailable, not MemFree, is reported as free physical memory.
    m.memoriaFisicaLivre = kibibytes(mem, QStringLiteral("MemAvailable"));
    // virtual memory: what the system may commit, and what of it is not committed
    m.memoriaVirtualTotal = kibibytes(mem, QStringLiteral("CommitLimit"));
    const qint64 comprometida = kibibytes(mem, QStringLiteral("Committed_AS"));
    // Free virtual memory is CommitLimit minus Committed_AS, floored at 0 because commitment can
    // exceed the limit. It stays unset when either field is missing.
    if (m.memoriaVirtualTotal >= 0 && comprometida >= 0)
        m.memoriaVirtualLivre = qMax<qint64>(0, m.memoriaVirtualTotal - comprometida);
    if (m.memoriaFisicaTotal > 0 && m.memoriaFisicaLivre >= 0)
        m.cargaMemoria = QString::number((m.memoriaFisicaTotal - m.memoriaFisicaLivre) * 100 / m.memoriaFisicaTotal);

    // At most 15 characters, in upper case.
    m.netbios = m.computador.left(15).toUpper();
    const double ligado = lerPrimeiraLinha(QStringLiteral("/proc/uptime")).section(u' ', 0, 0).toDouble();
    if (ligado > 0) {
        const qint64 s = qint64(ligado);
        // Hours do not wrap at 24: an uptime of 90061.5 s gives "25:01:01".
        m.tempoLigado = QStringLiteral("%1:%2:%3")
                            .arg(s / 3600, 2, 10, QLatin1Char('0'))
                            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(s % 60, 2, 10, QLatin1Char('0'));
    }

    m.nomeSistema = QSysInfo::prettyProductName().trimmed();
    // "6.1.0-18-amd64" splits into 6, 1 and 0 for major, minor and build. Missing parts are empty.
    const QStringList kernel = QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[.-]")));
    m.versaoMaior = kernel.value(0);
    m.versaoMenor = kernel.value(1);
    m.versaoBuild = kernel.value(2);
    m.sistema64 = QSysInfo::currentCpuArchitecture().contains(QStringLiteral("64")) ? QStringLiteral("True")
                                                                                       : QStringLiteral("False");
    return m;
}

// the user's own settings, not the Brazilian formats the program sets for itself
InfoRegional SistemaDiagnostico::regional() { return regionalDe(QLocale::system()); }

QStringList SistemaDiagnostico::enderecosFisicos()
{
    QStringList r;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        if (i.flags() & QNetworkInterface::IsLoopBack)
            continue;
        const QString mac = i.hardwareAddress();
        // Loopback interfaces and all-zero addresses are skipped.
        if (!mac.isEmpty() && mac != u"00:00:00:00:00:00")
            r << mac;
    }
    return r;
}

EstadoInternet SistemaDiagnostico::internet()
{
    EstadoInternet e;
    const auto interfaces = QNetworkInterface::allInterfaces();
    e.conhecido = !interfaces.isEmpty();
    for (const QNetworkInterface &i : interfaces) {
        const auto f = i.flags();
        // Only interfaces that are up and running count. A PPP link marks modem, and any other
        // kind marks lan.
        if ((f & QNetworkInterface::IsLoopBack) || !(f & QNetworkInterface::IsUp) || !(f & QNetworkInterface::IsRunning))
            continue;
        if (i.type() == QNetworkInterface::Ppp)
            e.modem = true;
        else
            e.lan = true;
        for (const QNetworkAddressEntry &a : i.addressEntries()) {
            // online means some counted interface has a non-loopback IPv4 address. The first such
            // address becomes ip.
            if (a.ip().protocol() == QAbstractSocket::IPv4Protocol && !a.ip().isLoopback()) {
                e.online = true;
                if (e.ip.isEmpty())
                    e.ip = a.ip().toString();
            }
        }
    }
    // The system proxy settings are asked about an https URL. Any answer other than no proxy or
    // the default proxy marks proxy.
    const auto proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(QStringLiteral("https://exemplo.invalid/"))));
    for (const QNetworkProxy &p : proxies)
        if (p.type() != QNetworkProxy::NoProxy && p.type() != QNetworkProxy::DefaultProxy)
            e.proxy = true;
    return e;
}

RespostaSite SistemaDiagnostico::consultarSite(const QString &endereco, const ProxyConsulta &proxy)
{
    RespostaSite r;
    QNetworkAccessManager rede;
    // An explicit proxy or NoProxy is always set, so the system proxy never applies to this
    // request.
    if (proxy.ativo) {
        QNetworkProxy p(QNetworkProxy::HttpProxy, proxy.servidor, quint16(proxy.porta));
        if (proxy.autenticar) {
            p.setUser(proxy.usuario);
            p.setPassword(proxy.senha);
        }
        rede.setProxy(p);
    } else {
        rede.setProxy(QNetworkProxy::NoProxy);
    }
    QNetworkRequest pedido{QUrl(endereco)};
    // There are two limits: the request aborts after 15 s with no transfer, and the local loop
    // gives up after 20 s overall.
    pedido.setTransferTimeout(15000);
    QNetworkReply *resposta = rede.get(pedido);
    QEventLoop laco;
    QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QTimer::singleShot(20000, &laco, &QEventLoop::quit);
    // The loop runs only if the reply is not already finished, and it ignores user input while
    // waiting.
    if (!resposta->isFinished())
        laco.exec(QEventLoop::ExcludeUserInputEvents);
    // A reply still unfinished when the loop ends is aborted before it is read.
    if (!resposta->isFinished())
        resposta->abort();
    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status, a proxy authentication failure is reported as 407. Any other failure
    // leaves status as it was, and falhou is true while status is negative.
    if (status.isValid())
        r.status = status.toInt();
    else if (resposta->error() == QNetworkReply::ProxyAuthenticationRequiredError)
        r.status = 407;
    r.falhou = r.status < 0;
    for (const auto &par : resposta->rawHeaderPairs())
        r.cabecalhos << QString::fromLatin1(par.first + ": " + par.second);
    delete resposta;
    return r;
}

bool SistemaDiagnostico::servidorResponde(const QString &host, int porta)
{
    QTcpSocket s;
    s.connectToHost(host, quint16(porta));
    // This only tests whether a connection opens within 3 s. The socket is dropped at once, with
    // nothing sent.
    const bool ok = s.waitForConnected(3000);
    s.abort();
    return ok;
}

} // namespace kemst::diag
