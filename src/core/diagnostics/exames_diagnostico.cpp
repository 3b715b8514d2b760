/*
 * Builds the report lines and problem codes of each examination: machine configuration, regional
 * settings, the Firebird installation, the database file, database integrity, the network card and
 * internet access. Each exame* function returns a ResultadoExame. Its lines are fixed-width labels
 * followed by a value, and its codes are the named e* constants. fecharExame closes one
 * examination's codes into an icon and may add eNone, so it must run before the codes join the
 * run's lists. conclusao then walks those lists in examination order against the Regras table to
 * produce the advice, with special cases for Firebird, integrity and proxy codes.
 */
#include "diagnostics/exames_diagnostico.h"

#include "storage/cifra.h"
#include "storage/configuracoes.h"
#include "maintenance/copia_seguranca.h"
#include "storage/dmkemst.h"
#include "storage/servicos_banco.h"
#include "diagnostics/servidor_firebird.h"

#include <QFileInfo>

namespace kemst::diag {

namespace {

// Converts a UTF-16 literal so labels with accented characters survive unchanged.
QString t(const char16_t *s) { return QString::fromUtf16(s); }

// Any value other than exactly "0" reads as "Sim", including an empty or untrimmed value.
QString simNao(const QString &v) { return v != u"0" ? QStringLiteral("Sim") : QStringLiteral("Não"); }

// "bytes [MB MB]"; empty when unknown
QString memoria(qint64 bytes)
{
    if (bytes < 0)
        return {};
    // Example: 268435456 bytes gives "268435456 [256 MB]". The integer division truncates, so 1.5
    // MB shows as 1 MB.
    return QString::number(bytes) + QStringLiteral(" [") + QString::number(bytes / 1024 / 1024) + QStringLiteral(" MB]");
}

bool numero(const QString &texto, int *valor)
{
    // Surrounding spaces are ignored. When the text is not an integer, false is returned and
    // *valor is set to 0, so callers test the return value before using the number.
    bool ok = false;
    *valor = texto.trimmed().toInt(&ok);
    return ok;
}

// The advice of the conclusion, in the order of its groups.
struct Regra {
    // The group is the examination index, the same one tituloGrupo names.
    int grupo;
    // Any one of these codes selects the rule.
    std::initializer_list<int> codigos;
    const char16_t *titulo, *texto;
};
// conclusao refers to the version rule by its index (11). Inserting or reordering entries before
// it changes which Firebird rule is exempt from suppressing the corrupted-database advice.
const Regra Regras[] = {
    {0, {22}, u"Pouca memória RAM", u"Foi detectado que o sistema possui menos memória do que o mínimo reco- mendado para o sistema operacional sendo utilizado. O aplicativo KEM pode ter problemas de execução e erros de memória."},
    {0, {24}, u"Baixa quantidade de cores para exibição", u"O Windows está configurado para exibir 256 ou menos, este valor é baixo e pode afetar a visualização dos ícones do aplicativo bem como as facilidades visuais disponíveis. Recomenda-se aumentar o número de cores."},
    {0, {25}, u"Baixa resolução da tela", u"O Windows está configurado para utilizar uma resolução de tela de 640x480, este valor é inferior ao mínimo exigido para a utilização do aplicativo. É necessário configurar a resolução de tela para pelo menos 800x600."},
    {1, {26}, u"Código de idioma inválido", u"O código de idioma não corresponde ao esperado para o Português do Brasil (0416), isto pode causar a exibição incorreta de caracteres na tela. Verifique as Configurações Regionais e de Idiona no Painel de Controle."},
    {1, {27}, u"Sistema de medidas inválido", u"O sistema de medidas não corresponde ao utilizado no Brasil (métrico), isto pode causar a exibição incorreta de valores numéricos e monetários na tela. Verifique as Configurações Regionais e de Idiona no Painel de Controle."},
    {1, {28}, u"Símbolo da unidade monetária inválido", u"O símbolo da unidade monetária não corresponde ao utilizado oficialmente no Brasil (R$), isto pode causar a exibição incorreta de valores monetários. Verifique as Configurações Regionais e de Idiona no Painel de Controle."},
    {1, {29}, u"Símbolo de separação decimal inválido", u"O símbolo de separação decimal não corresponde ao utilizado na represen- tação monetária brasileira (,), isto pode causar a exibição incorreta de valores. Verifique as Configurações Regionais e de Idiona no Painel de Controle."},
    {1, {30}, u"Símbolo de agrupamento de dígitos inválido", u"O símbolo de agrupamento de digitos não corresponde ao utilizado na representação monetária brasileira (.), isto pode causar a exibição incorreta valores monetários. Verifique as Configurações Regionais e de Idiona no Painel de Controle."},
    {1, {31}, u"Número de casas decimais inválido", u"O número de casas decimais não corresponde ao utilizado oficialmente no Brasil, isto pode causar a exibição incorreta de valores monetários. Verifique as Configurações Regionais e de Idiona no Painel de Controle."},
    {1, {32}, u"Formato da data abreviada inválido", u"O formato da data abreviada não corresponte ao esperado para utilização do aplicativo, isto causa o armazenamento incorreto de informações no sistema. Verifique as Configurações Regionais e de Idiona no Painel de Controle."},
    {2, {1, 8, 9, 13, 14}, u"Arquivos do Firebird não encontrados", u"Arquivos críticos para o funcionamento do Firebird não foram encontrados em suas pastas correspondentes. Este aplicativo não pode ser executado sem que o Firebird esteja corretamente instalado. Faça uma instalação completa da KEM para corrigir este problema."},
    {2, {15, 16}, u"Versão do Firebird difere da esperada", u"Foi detectado que a versão do Firebird sendo utilizada é inferior à versão instalada juntametne com a KEM. É possível que ocorra instalbilidade ou erros durante a utilização do aplicativo caso a instalação do Firebird não tenha sido feita conforme a especificação do fabricante."},
    {2, {2}, u"Firbird Server não está sendo executado", u"Foi detectado que o Firebird Server, responsável pelo acesso aos dados, não está sendo executado neste momento. Acesse o utilitário \"Centro de Controle do Firebird\", no nenu Iniciar, dentro da pasta da KEM. Verifique o status de execução e inicie o servidor."},
    {2, {3}, u"Firebird Server está desabilitado", u"Foi detectado que o Firebird Server, responsável pelo acesso aos dados, está desabilitado em seu sistema. Isto significa que ele está configurado para nunca ser executado. Acesso os Serviços do Windows, localize o serviço do Firebird Server e ative-o."},
    {2, {4}, u"Firebird Server não instalado", u"Foi detectado que o Firebird Sever, responsável pelo acesso aos dados, não está instalado nesta máquina. A KEM não pode ser executado sem que o Firebird esteja corretamente instalado. Faça uma instalação completa da KEM para corrigir esta problema."},
    {3, {10}, u"Pasta do Banco de Dados não existe", u"A pasta padrão onde o Banco de Dados deveria estar armazenado não existe, pode ter sido deletada ou renomeada. Execute novamente o instalador do KEM (Instalação Completa) para restaurar a pasta."},
    {3, {11}, u"Arquivo do Banco de Dados não existe", u"O arquivo padrão do Banco de dados não existe, pode ter sido deletado ou movido para outra pasta. Execute novamente o instalador da KEM (Instalação Completa) para restaurar o arquivo de dados."},
    {3, {12}, u"Nome do arquivo de dados difere do esperado", u"O arquivo do Banco de Dados parece existir mas o nome padrão foi alterado. Execute novamente o instalador da KEM (Instalação Completa) para restaurar o arquivo de dados."},
    {4, {17}, u"Banco de Dados corrompido", u"Foi detectado que o Banco de Dados da KEM está corrompido, isto pode ocasionar uma série de erros e comportamento incorreto do sistema, dependendo do grau de comprometimento dos dados. Utilize o utilitário de correção do Banco de Dados no menu \"Ferramentas\" na KEM."},
    {5, {23}, u"Placa de rede não encontrada", u"O sistema não conseguiu detectar conexão com a Internet e também não conseguiu detectar a presença de uma placa de rede. Verifique suas configurações de Hardware. Ignore este aviso caso a conexão com a Internet seja feita via MODEM e linha discada."},
    {6, {18}, u"Sem conexão com a Internet", u"Não foi possível detectar conexão com a Internet. Verifique se a conexão foi estabelecida tentando acessar uma página na Internet, como a da TESORIA por exemplo."},
    {6, {20}, u"Proxy requer autenticação", u"Foi detectado que a conexão com a Internet é feita via Proxy e que este requer autenticação. Solicite ao administrador da rede os dados para configuração do proxy e ative-o no menu Ferramentas, Opções, Proxy."},
    {6, {19}, u"Não foi possível conectar", u"Não foi possível conectar ao site da TESORIA. Foi detectado que a conexão é feita via Proxy, verifique com o administrador da rede se as configurações do Proxy estão corretas."},
};

} // namespace

// ------------------------------------------------------------------ 0 configuration

ResultadoExame exameConfiguracao(SistemaDiagnostico &s)
{
    ResultadoExame r;
    // Every value comes from one maquina() snapshot. Only the online flag is read from internet().
    const InfoMaquina m = s.maquina();
    const bool online = s.internet().online;
    auto &l = r.linhas;
    // Each group of lines ends with an empty QString, which becomes a blank line in the report.
    l << t(u"    * CPU") << t(u"      + Manufacturer        : ") + m.fabricante.trimmed()
      << t(u"      + Name                : ") + m.nomeCpu.trimmed() << t(u"      + NormFreq            : ") + m.frequencia
      << t(u"      + Family              : ") + m.familia << t(u"      + Model               : ") + m.modelo
      << t(u"      + ProcessorCount      : ") + m.processadores << t(u"      + Is64Bits            : ") + m.cpu64
      << t(u"      + IsFDIVOK            : ") + m.fdivOk << QString();
    l << t(u"    * FileInfo") << t(u"      + Current             : ") + m.pastaAtual.trimmed()
      << t(u"      + ProgramFiles        : ") + m.pastaProgramas.trimmed()
      << t(u"      + System              : ") + m.pastaSistema.trimmed()
      << t(u"      + Temp                : ") + m.pastaTemp.trimmed()
      << t(u"      + Windows             : ") + m.pastaWindows.trimmed() << QString();
    l << t(u"    * Indentification") << t(u"      + Comment             : ") + m.comentario.trimmed()
      << t(u"      + DomainName          : ") + m.dominio.trimmed()
      << t(u"      + LocalComputerName   : ") + m.computador.trimmed()
      << t(u"      + LocalUserName       : ") + m.usuario.trimmed()
      << t(u"      + LocalWorkGroup      : ") + m.grupoTrabalho.trimmed() << QString();
    l << t(u"    * Memory") << t(u"      + TotalPhysicalMemory : ") + memoria(m.memoriaFisicaTotal)
      << t(u"      + TotalVirtualMemory  : ") + memoria(m.memoriaVirtualTotal)
      << t(u"      + MemoryLoad          : ") + m.cargaMemoria
      << t(u"      + FreePhysicalMemory  : ") + memoria(m.memoriaFisicaLivre)
      << t(u"      + FreeVirtualMemory   : ") + memoria(m.memoriaVirtualLivre) << QString();
    l << t(u"    * Misc") << t(u"      + NetBIOS             : ") + m.netbios
      << t(u"      + Online              : ") + (online ? QStringLiteral("true") : QStringLiteral("false"))
      << t(u"      + TimeRunningAsString : ") + m.tempoLigado << t(u"      + Versions")
      << t(u"        - ADO               : ") + m.versaoAdo << t(u"        - BDE               : ") + m.versaoBde
      << t(u"        - InternetExplorer  : ") + m.versaoNavegador << QString();
    l << t(u"    * OS") << t(u"      + ProductName         : ") + m.nomeSistema.trimmed()
      << t(u"      + ServicePackVersion  : ") + m.servicePack
      << t(u"      + VersionCSDString    : ") + m.csd.trimmed() << t(u"      + VersionMajor        : ") + m.versaoMaior
      << t(u"      + VersionMinor        : ") + m.versaoMenor << t(u"      + VersionBuild        : ") + m.versaoBuild
      << t(u"      + Is64Bits            : ") + m.sistema64 << QString();
    l << t(u"    * Screen") << t(u"      + Width               : ") + m.largura
      << t(u"      + Height              : ") + m.altura << t(u"      + BitsPerPixel        : ") + m.bitsPorPixel
      << t(u"      + Hz                  : ") + m.frequenciaTela << QString();
    l << t(u"    * System") << t(u"      + KeyboardLayoutName  : ") + m.layoutTeclado << t(u"      + WorkArea")
      << t(u"        - Bottom            : ") + m.areaBaixo << t(u"        - Left              : ") + m.areaEsquerda
      << t(u"        - Right             : ") + m.areaDireita << t(u"        - Top               : ") + m.areaTopo
      << t(u"      + Printers            : ");
    // The "Printers" label has no value of its own. Each printer follows on its own indented line.
    for (const QString &p : m.impressoras)
        l << QStringLiteral("        ") + p;

    // Each threshold is tested only when its value parses as an integer, so a missing or
    // non-numeric reading raises no code.
    int maior = 0, largura = 0, altura = 0, bits = 0;
    // The low-memory code needs a parsed major version above 4 and a known physical memory of at
    // most 128 MB. Example: 134217728 bytes is 128 MB and is flagged, while 129 MB is not.
    if (numero(m.versaoMaior, &maior) && maior > 4 && m.memoriaFisicaTotal >= 0
        && m.memoriaFisicaTotal / 1024 / 1024 <= 128)
        r.codigos << eOSLowMemory;
    // Either dimension below its minimum is enough. Example: 1024x576 has a height under 600 and
    // raises eScreenSize.
    if (numero(m.largura, &largura) && numero(m.altura, &altura) && (largura < 800 || altura < 600))
        r.codigos << eScreenSize;
    // Example: 8 bits per pixel raises eDisplayColor, while 16 does not.
    if (numero(m.bitsPorPixel, &bits) && bits <= 8)
        r.codigos << eDisplayColor;
    return r;
}

// ------------------------------------------------------------------ 1 regional settings

ResultadoExame exameRegional(SistemaDiagnostico &s) { return exameRegional(s.regional()); }

// Takes the settings directly, so any InfoRegional can be examined. The SistemaDiagnostico
// overload only passes s.regional().
ResultadoExame exameRegional(const InfoRegional &g)
{
    ResultadoExame r;
    auto &l = r.linhas;
    l << t(u"    * Geral") << t(u"      + Idendificador do idioma           : ") + g.idIdioma
      << t(u"      + Nome do idioma                    : ") + g.nomeIdioma
      << t(u"      + Nome do país                      : ") + g.nomePais
      << t(u"      + Símbolo de sinal positivo         : ") + g.sinalPositivo
      << t(u"      + Símbolo de sinal negativo         : ") + g.sinalNegativo << QString();

    // The trimmed currency symbol, currency decimal separator and negative sign build the sample
    // amounts shown for each format code below.
    const QString s = g.simboloMoeda.trimmed(), d = g.decimalMoeda.trimmed(), m = g.sinalNegativo.trimmed();
    // The sample amount: with d = "," it is "1,1".
    const QString n = u'1' + d + u'1';
    int modo = -1;
    l << t(u"    * Números") << t(u"      + Separador de lista                : ") + g.separadorLista
      << (g.sistemaMedidas == u"0" ? t(u"      + Sistema de medidas                : Métrico")
                                   : t(u"      + Sistema de medidas                : Imperial"))
      << t(u"      + Símbolo decimal                   : ") + g.simboloDecimal
      << t(u"      + Símbolo de agrupamento de digitos : ") + g.simboloAgrupamento
      << t(u"      + Agrupamento de dígitos            : ") + g.agrupamento
      << t(u"      + Número de casas decimais          : ") + g.casasDecimais
      << t(u"      + Exibir zeros à esquerda           : ") + simNao(g.zerosEsquerda);
    // The negative-number patterns are indexed by modoNegativo from 0 to 4. Example: modo 1 with d
    // = "," shows "-1,1".
    const QStringList negativos{QStringLiteral("(1") + d + QStringLiteral("1)"), QStringLiteral("-1") + d + u'1',
                                QStringLiteral("- 1") + d + u'1', n + u'-', n + QStringLiteral(" -")};
    // A non-numeric or out-of-range mode prints "Não identificado" instead of indexing the list.
    if (numero(g.modoNegativo, &modo) && modo >= 0 && modo < negativos.size())
        l << t(u"      + Formato de número negativo        : ") + negativos.at(modo);
    else
        l << t(u"      + Formato de número negativo         : Não identificado");
    l << t(u"      + Números                           : ") + g.digitos << QString();

    l << t(u"    * Unidade Monetária") << t(u"      + Símbolo da unidade monetária      : ") + g.simboloMoeda
      << t(u"      + Símbolo decimal                   : ") + g.decimalMoeda
      << t(u"      + Símbolo de agrupamento de dígitos : ") + g.agrupamentoMoedaSimbolo
      << t(u"      + Agrupamento de dígitos            : ") + g.agrupamentoMoeda
      << t(u"      + Número de casa decimais           : ") + g.casasMoeda;
    // Positive currency patterns 0 to 3. Example: s = "R$", d = ",", modo 2 gives "R$ 1,1".
    const QStringList positivos{s + n, n + s, s + u' ' + n, n + u' ' + s};
    if (numero(g.modoMoedaPositivo, &modo) && modo >= 0 && modo < positivos.size())
        l << t(u"      + Formato de moeda positivo         : ") + positivos.at(modo);
    else
        l << t(u"      + Formato de moeda positivo         : Não identificado");
    // The sixteen negative currency patterns are indexed by modoMoedaNegativo. Example: with s =
    // "R$", m = "-" and d = ",", modo 1 gives "-R$1,1" and modo 14 gives "(R$ 1,1)".
    const QStringList negMoeda{u'(' + s + n + u')',       m + s + n,       s + m + n,        s + n + m,
                               u'(' + n + s + u')',       m + n + s,       n + m + s,        n + s + m,
                               m + n + u' ' + s,          m + s + u' ' + n, n + u' ' + s + m, s + u' ' + n + m,
                               s + u' ' + m + n,          n + m + u' ' + s, u'(' + s + u' ' + n + u')',
                               u'(' + n + u' ' + s + u')'};
    if (numero(g.modoMoedaNegativo, &modo) && modo >= 0 && modo < negMoeda.size())
        l << t(u"      + Formato de moeda negativo         : ") + negMoeda.at(modo);
    else
        l << t(u"      + Formato de moeda negativo         : Não identificado");
    l << QString();

    l << t(u"    * Data e Hora") << t(u"      + Separador de data                 : ") + g.separadorData
      << t(u"      + Separador de hora                 : ") + g.separadorHora
      << t(u"      + Formato de data abreviada         : ") + g.dataAbreviada
      << t(u"      + Formato de data por extenso       : ") + g.dataExtenso
      << t(u"      + Formato de hora                   : ") + g.formatoHora
      << t(u"      + Tipo de Hora                      : ") + simNao(g.tipoHora)
      << t(u"      + Hora com zeros à esquerda         : ") + simNao(g.horaZeros)
      << t(u"      + Dia com zeros à esquerda          : ") + simNao(g.diaZeros)
      << t(u"      + Mês com zeros à esquerda          : ") + simNao(g.mesZeros)
      << t(u"      + Símbolo a.m.                      : ") + g.simboloAm
      << t(u"      + Símbolo p.m.                      : ") + g.simboloPm;

    // The codes are decided after all lines are written. The language identifier is parsed as a
    // decimal integer, so "0416" becomes 416 and passes, while a non-numeric value fails.
    int idioma = 0;
    if (!numero(g.idIdioma, &idioma) || idioma != 416)
        r.codigos << eILANGUAGE;
    // Only exactly "0" passes, the same value the display above shows as metric.
    if (g.sistemaMedidas != u"0")
        r.codigos << eIMEASURE;
    // The currency symbol is trimmed before comparing. The separators and the digit count below
    // are compared as read, so " ," raises eSMONDECIMALSEP.
    if (g.simboloMoeda.trimmed() != u"R$")
        r.codigos << eSCURRENCY;
    if (g.decimalMoeda != u",")
        r.codigos << eSMONDECIMALSEP;
    if (g.agrupamentoMoedaSimbolo != u".")
        r.codigos << eSMONTHOUSANDSEP;
    if (g.casasMoeda != u"2")
        r.codigos << eICURRDIGITS;
    const QString data = g.dataAbreviada.trimmed();
    // Four short-date formats are accepted after trimming. Example: "d/M/yyyy" raises eSSHORTDATE,
    // which fecharExame turns into the error icon for this examination.
    if (data != u"dd/MM/yyyy" && data != u"dd/MM/yy" && data != u"dd/MM/aaaa" && data != u"dd/MM/aa")
        r.codigos << eSSHORTDATE;
    return r;
}

// ------------------------------------------------------------------ 2 Firebird

namespace {

// The server the connection string names ("host", "host/porta"), for remote mode.
bool servidorRemoto(const QString &caminho, QString *host, int *porta)
{
    // A local connection string returns false and leaves *host and *porta untouched.
    const servicos::Alvo a = servicos::alvoDe(caminho);
    if (!a.remoto)
        return false;
    QString h = a.gerenciador.section(u':', 0, 0);
    *porta = 3050;
    if (h.contains(u'/')) {
        *porta = h.section(u'/', 1).toInt();
        h = h.section(u'/', 0, 0);
    }
    *host = h;
    return true;
}

// Remote: the state depends only on whether the host answers on the port. Local: a missing server
// program means not installed, then a running service, then a server window. The returned texts
// must stay identical to the ones codigoEstado compares.
QString estadoServidor(ServidorFirebird &f, SistemaDiagnostico &s)
{
    QString host;
    int porta = 0;
    if (servidorRemoto(CaminhoBanco, &host, &porta))
        return s.servidorResponde(host, porta) ? QStringLiteral("Rodando (Serviço)") : QStringLiteral("Parado");
    const EstadoInstalacao &e = f.estado();
    if (e.programaServidor.isEmpty() || !s.existeArquivo(e.programaServidor))
        return QStringLiteral("Não instalado");
    if (f.ServicoServidorRodando())
        return QStringLiteral("Rodando (Serviço)");
    return f.JanelaServidor() ? QStringLiteral("Rodando (Aplicação)") : QStringLiteral("Parado");
}

// Only the three problem texts map to codes. Every running, embedded or unused text gives eNone.
int codigoEstado(const QString &estado, int parado, int desabilitado, int naoInstalado)
{
    if (estado == u"Parado")
        return parado;
    if (estado == u"Desabilitado")
        return desabilitado;
    if (estado == u"Não instalado")
        return naoInstalado;
    return eNone;
}

} // namespace

ResultadoExame exameFirebird(SistemaDiagnostico &s)
{
    ResultadoExame r;
    ServidorFirebird f(s);
    // ServidorInstalado runs before estado() is read. Its return value is not used.
    f.ServidorInstalado();
    const EstadoInstalacao &e = f.estado();
    auto &l = r.linhas;
    // The three installation checks are independent, so several of their codes can appear in one
    // run.
    if (e.raiz.isEmpty()) {
        l << t(u"    * Chave de Registro                   : Não encontrada.");
        r.codigos << eKeyNotFound;
    } else {
        l << t(u"    * Chave de Registro                   : [OK]");
    }
    if (!s.existePasta(e.raiz)) {
        l << t(u"    * Pasta de instalação do Firebird     : Não encontrada.");
        r.codigos << eServerFolderNotFound;
    } else {
        l << t(u"    * Pasta de instalação do Firebird     : [OK]");
    }
    if (e.tipo == TipoServidor::Nenhum) {
        l << t(u"    * Arquivo do Servidor do Firebird     : Não encontrado.");
        r.codigos << eServerFileNotFound;
    } else {
        l << t(u"    * Arquivo do Servidor do Firebird     : [OK]");
    }
    // the program opens a local database with the engine it carries in its own root: the
    // system's server and guardian (when installed) serve other programs, never this one
    QString host;
    int porta = 0;
    const bool remoto = servidorRemoto(CaminhoBanco, &host, &porta);
    // The guardian text never matches a codigoEstado text, so this examination never raises a
    // guardian code.
    const QString guardian =
        remoto ? QStringLiteral("Não utilizado (servidor remoto)") : QStringLiteral("Não utilizado (Firebird embutido)");
    QString servidor;
    // Remote mode asks the named server. Local mode only checks that the server program exists and
    // that its library loads into this process.
    if (remoto)
        servidor = estadoServidor(f, s);
    else if (e.programaServidor.isEmpty() || !s.existeArquivo(e.programaServidor))
        servidor = QStringLiteral("Não instalado");
    else
        servidor = s.carregaBiblioteca(e.programaServidor) ? QStringLiteral("Embutido no programa") : QStringLiteral("Parado");
    l << t(u"    * Status do Firebird Guardian         : ") + guardian
      << t(u"    * Status do Firebird Server           : ") + servidor;
    // Both states are mapped to codes, and only the ones that are not eNone are kept.
    for (int c : {codigoEstado(guardian, eGuardianNotRunning, eGuardianDisabled, eGuardianNotInstalled),
                  codigoEstado(servidor, eServerNotRunning, eServerDisabled, eServerNotInstalled)})
        if (c != eNone)
            r.codigos << c;
    l << t(u"    * Versão do Servidor do Firebird      : ") + TFileVersionData(s, e.programaServidor).FileVersion;

    const QString gds = f.PastaSistema() + QStringLiteral("/libgds.so");
    if (s.existeArquivo(gds))
        l << t(u"    * Versão do arquivo GDS32.dll         : ") + textoVersao(s.versaoArquivo(gds), 4);
    else
        l << t(u"    * Versão do arquivo GDS32.dll         : Não encontrado.");
    // Example: a client library with version 1.5.x has v[0] = 1 and raises eFBBadVersion. An
    // absent file raises eFBFileNotFound instead.
    const QString cliente = bibliotecaClienteEmUso(s);
    if (s.existeArquivo(cliente)) {
        const Versao v = s.versaoArquivo(cliente);
        l << t(u"    * Versão do arquivo fbclient.dll      : ") + textoVersao(v, 4);
        if (v[0] < 2)
            r.codigos << eFBBadVersion;
    } else {
        l << t(u"    * Versão do arquivo fbclient.dll      : Não encontrado.");
        r.codigos << eFBFileNotFound;
    }
    return r;
}

// ------------------------------------------------------------------ 3 database file

ResultadoExame exameArquivoDados(SistemaDiagnostico &s, const QString &caminhoBanco, TDMKEMST *dm)
{
    ResultadoExame r;
    auto &l = r.linhas;
    // For a remote database the folder and name cannot be seen from here, so they are always
    // reported OK. The file counts as present only when dm is connected or a test connection
    // succeeds.
    if (servicos::alvoDe(caminhoBanco).remoto) {
        // the file lives on the server: it is there when the server opens it
        bool aberto = dm && dm->conectado();
        // Any exception from the test connection is swallowed and reported as a missing file.
        // Without dm nothing is tried, so a remote path with no dm always raises eDBFileNotFound.
        if (!aberto && dm) {
            try {
                dm->testarConexao(caminhoBanco);
                aberto = true;
            } catch (...) {
            }
        }
        l << t(u"    * Pasta do Banco de Dados             : [OK]");
        if (aberto) {
            l << t(u"    * Arquivo do Banco de Dados           : [OK]");
        } else {
            l << t(u"    * Arquivo do Banco de Dados           : Não encontrado.");
            r.codigos << eDBFileNotFound;
        }
        l << t(u"    * Nome do Banco de Dados              : [OK]");
        return r;
    }
    const QFileInfo fi(caminhoBanco);
    const QString pasta = fi.absolutePath();
    // An empty path counts as both a missing folder and a missing file.
    const bool existe = !caminhoBanco.isEmpty() && s.existeArquivo(caminhoBanco);
    if (caminhoBanco.isEmpty() || !s.existePasta(pasta)) {
        l << t(u"    * Pasta do Banco de Dados             : Não encontrada.");
        r.codigos << eDBFolderNotFound;
    } else {
        l << t(u"    * Pasta do Banco de Dados             : [OK]");
    }
    if (!existe) {
        l << t(u"    * Arquivo do Banco de Dados           : Não encontrado.");
        r.codigos << eDBFileNotFound;
    } else {
        l << t(u"    * Arquivo do Banco de Dados           : [OK]");
    }
    // When the file exists its name is OK. Otherwise the name passes only when the first *.fdb
    // file listed in the folder matches the expected name case-insensitively. Example: a folder
    // holding only "copia.fdb", or no .fdb at all, raises eDBFileNameChanged alongside
    // eDBFileNotFound.
    bool nomeOk = existe;
    if (!nomeOk) {
        const QStringList outros = s.arquivos(pasta, QStringLiteral("*.fdb"));
        nomeOk = !outros.isEmpty() && outros.first().compare(fi.fileName(), Qt::CaseInsensitive) == 0;
    }
    if (nomeOk) {
        l << t(u"    * Nome do Banco de Dados              : [OK]");
    } else {
        l << t(u"    * Nome do Banco de Dados             : Pode estar incorreto.");
        r.codigos << eDBFileNameChanged;
    }
    return r;
}

// ------------------------------------------------------------------ 4 integrity

ResultadoExame exameIntegridade(TDMKEMST *dm, const VerificacaoIntegridade &verificar)
{
    // Examines the global CaminhoBanco.
    return exameIntegridade(dm, verificar, CaminhoBanco);
}

namespace {

// A failure of the check that says the file is held or absent, by the engine's own words.
Impedimento impedimentoDoErro(const QString &texto)
{
    // Matching is by lowercase substring, and the "in use" group is tested first. A message
    // containing both "lock" and "not found" is therefore EmUso. Example: "... No such file ..."
    // gives Ausente, and text matching neither group gives Outro.
    const QString t = texto.toLower();
    if (t.contains(QStringLiteral("in use")) || t.contains(QStringLiteral("lock")) || t.contains(QStringLiteral("exclusive"))
        || t.contains(QStringLiteral("shutdown")))
        return Impedimento::EmUso;
    if (t.contains(QStringLiteral("no such file")) || t.contains(QStringLiteral("not found"))
        || t.contains(QStringLiteral("error while trying to open")))
        return Impedimento::Ausente;
    return Impedimento::Outro;
}

} // namespace

ResultadoExame exameIntegridade(TDMKEMST *dm, const VerificacaoIntegridade &verificar, const QString &caminhoBanco)
{
    ResultadoExame r;
    // Every path that could not run the check also raises eDBCurrupted and records the impediment.
    // conclusao then shows advice about the check not running in place of the corruption advice.
    auto naoExecutou = [&r](Impedimento i, const QString &motivo) {
        r.linhas << t(u"    * Verificando integridade dos dados   : Não foi possível executar a verificação.")
                 << QStringLiteral("      + Motivo                            : ") + motivo;
        r.codigos << eDBCurrupted;
        r.impedimento = i;
        r.motivo = motivo;
    };
    const servicos::Alvo alvo = servicos::alvoDe(caminhoBanco);
    // Only a missing local file stops here. Remote paths and an empty path go on to the check.
    if (!caminhoBanco.isEmpty() && !alvo.remoto && !QFileInfo::exists(alvo.banco)) {
        naoExecutou(Impedimento::Ausente,
                    QStringLiteral("o arquivo do Banco de Dados não foi encontrado (") + alvo.banco + QStringLiteral(")."));
        return r;
    }
    try {
        // The check needs exclusive access. Other connections make it impossible. Otherwise the
        // program's own connection is committed and closed so it does not hold the file during the
        // check.
        if (dm && dm->conectado()) {
            int outras = 0;
            try {
                outras = outrasConexoes(*dm);
            } catch (const std::exception &) {
                outras = 0; // the check itself says what keeps it from running
            }
            if (outras > 0) {
                naoExecutou(Impedimento::EmUso,
                            QStringLiteral("o Banco de Dados está aberto por outro programa ou computador (%1 conexão(ões) "
                                           "aberta(s)).")
                                .arg(outras));
            } else {
                dm->commit();
                dm->desconectar();
            }
        }
        // verificar runs only when the connection count left no impediment. A false result means
        // the server found the file corrupt.
        if (r.impedimento == Impedimento::Nenhum) {
            if (verificar()) {
                r.linhas << t(u"    * Verificando integridade dos dados   : [OK]");
            } else {
                r.linhas << t(u"    * Verificando integridade dos dados   : Banco de dados Corrompido.");
                r.codigos << eDBCurrupted;
            }
        }
    } catch (const banco::ErroBanco &e) {
        // The engine's message picks the impediment. For EmUso the message is wrapped in the same
        // sentence as the connection-count case.
        const Impedimento i = impedimentoDoErro(e.texto());
        naoExecutou(i, i == Impedimento::EmUso ? QStringLiteral("o Banco de Dados está aberto por outro programa ou computador (")
                                                     + e.texto().simplified() + u')'
                                               : e.texto().simplified());
    } catch (const std::exception &e) {
        const QString texto = QString::fromUtf8(e.what()).simplified();
        naoExecutou(impedimentoDoErro(texto), texto);
    } catch (...) {
        naoExecutou(Impedimento::Outro, QStringLiteral("erro desconhecido."));
    }
    // dm is reconnected whenever it ends disconnected, even if it was not connected on entry. A
    // failed reconnect is swallowed so the result is still returned.
    if (dm && !dm->conectado()) {
        try {
            dm->conectar();
        } catch (...) {
        }
    }
    return r;
}

// ------------------------------------------------------------------ 5 network

ResultadoExame exameRede(SistemaDiagnostico &s)
{
    ResultadoExame r;
    QStringList enderecos;
    try {
        // Any exception while listing physical addresses is treated as having no network card.
        enderecos = s.enderecosFisicos();
    } catch (...) {
        enderecos.clear();
    }
    if (enderecos.isEmpty()) {
        r.linhas << t(u"    * Verificando placa de rede           : Não encontrada.");
        r.codigos << eNoMAC;
    } else {
        r.linhas << t(u"    * Verificando placa de rede           : [OK]");
    }
    return r;
}

// ------------------------------------------------------------------ 6 internet

QString enderecoSite()
{
    QString base = LerConfig(QStringLiteral("Diagnostico"), QStringLiteral("Site"), QStringLiteral("https://www.sefaz.qx.gov.br"));
    // Trailing slashes are removed so the fixed path is joined with exactly one. Example: a
    // configured "x//" becomes "x/Site/index.aspx".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/Site/index.aspx");
}

ProxyConsulta proxyDasConfiguracoes()
{
    ProxyConsulta p;
    // The proxy is active only when Ativo reads exactly "Sim".
    p.ativo = LerConfigVazio(QStringLiteral("Proxy"), QStringLiteral("Ativo")) == u"Sim";
    p.servidor = LerConfigVazio(QStringLiteral("Proxy"), QStringLiteral("Servidor"));
    p.porta = LerConfigVazio(QStringLiteral("Proxy"), QStringLiteral("Porta")).toInt();
    // Authentication is on when Autenticacao reads "0". User and password are read only then, so
    // they stay empty otherwise. The password is decoded from the stored Pass value with
    // chaveCifra().
    p.autenticar = LerConfigVazio(QStringLiteral("Proxy"), QStringLiteral("Autenticacao")) == u"0";
    if (p.autenticar) {
        p.usuario = LerConfigVazio(QStringLiteral("Proxy"), QStringLiteral("User"));
        p.senha = DecodeStringConfig(chaveCifra(), LerConfigVazio(QStringLiteral("Proxy"), QStringLiteral("Pass")));
    }
    return p;
}

ResultadoExame exameInternet(SistemaDiagnostico &s)
{
    ResultadoExame r;
    auto &l = r.linhas;
    const EstadoInternet e = s.internet();
    // Online needs the flag, a non-empty IP and an IP other than the loopback 127.0.0.1.
    if (e.online && !e.ip.isEmpty() && e.ip != u"127.0.0.1") {
        l << t(u"    * Conexão com a Internet              : [OK]");
    } else {
        l << t(u"    * Conexão com a Internet              : Não detectada.");
        r.codigos << eNotOnline;
    }
    // The connection types are listed only when known. A proxy raises eProxyActive, which
    // fecharExame alone treats as Ok.
    if (e.conhecido) {
        QStringList tipos;
        if (e.lan)
            tipos << QStringLiteral("LAN");
        if (e.modem)
            tipos << QStringLiteral("MODEM");
        if (e.proxy) {
            tipos << QStringLiteral("PROXY");
            r.codigos << eProxyActive;
        }
        l << t(u"    * Status da conexão                   : ") + tipos.join(QStringLiteral(", "));
    } else {
        l << t(u"    * Status da conexão                   : Não detectado.");
    }
    RespostaSite resposta;
    try {
        // Any exception from the query is treated as a failed response.
        resposta = s.consultarSite(enderecoSite(), proxyDasConfiguracoes());
    } catch (...) {
        resposta = RespostaSite{};
        resposta.falhou = true;
    }
    // Order of cases: 200 passes, 407 means the proxy refused authentication, a failure or
    // negative status means no answer, and any other status is shown with its number. Example: 404
    // gives "(Erro: 404)" and eNotConnected.
    if (resposta.status == 200) {
        l << t(u"    * Consulta ao site da TESORIA        : [OK]");
    } else if (resposta.status == 407) {
        l << t(u"    * Consulta ao site da TESORIA        : Não conectou. (Proxy)");
        r.codigos << eNotConnectedProxy;
    } else if (resposta.falhou || resposta.status < 0) {
        l << t(u"    * Consulta ao site da TESORIA        : Não conectou.");
        // The response headers are printed only for a failed query, each indented under its own
        // label.
        if (resposta.falhou) {
            l << t(u"    * Retorno da tentativa de conexão:") << QString();
            for (const QString &c : resposta.cabecalhos)
                l << QStringLiteral("      ") + c;
        }
        r.codigos << eNotConnected;
    } else {
        l << t(u"    * Consulta ao site da TESORIA        : Não conectou. (Erro: ") + QString::number(resposta.status) + u')';
        r.codigos << eNotConnected;
    }
    return r;
}

// ------------------------------------------------------------------ icons and conclusion

IconeExame fecharExame(int exame, TListErrors &codigos)
{
    // An empty list gets eNone, so the list passed on is never empty.
    if (codigos.isEmpty()) {
        codigos << eNone;
        return IconeExame::Ok;
    }
    switch (exame) {
    // Regional settings are only a warning, unless the short-date format is wrong.
    case 1: return codigos.contains(eSSHORTDATE) ? IconeExame::Erro : IconeExame::Alerta;
    case 2:
    case 3:
    // Any code from the Firebird, database-file or integrity examination is an error.
    case 4: return IconeExame::Erro;
    case 6:
        // Internet codes other than eProxyActive give a warning. A list holding only eProxyActive
        // is closed as Ok, with eNone added after it.
        for (int c : codigos)
            if (c != eProxyActive)
                return IconeExame::Alerta;
        codigos << eNone;
        return IconeExame::Ok;
    // Examinations 0 and 5 with any code give a warning.
    default: return IconeExame::Alerta;
    }
}

namespace {

Conselho conselhoNaoExecutado(Impedimento i, const QString &motivo)
{
    // The text is chosen by the impediment, and the engine's motive is appended when it is not
    // empty.
    Conselho c{4, QStringLiteral("Verificação da integridade não executada"), QString(), true};
    switch (i) {
    case Impedimento::EmUso:
        c.texto = QStringLiteral("O Banco de Dados está aberto por outro programa ou computador, e sua integridade só pode ser "
                                 "verificada com acesso exclusivo. Isto não indica que ele esteja corrompido. Feche a KEM-ST "
                                 "nos outros computadores e os demais programas que usam o Banco de Dados e execute o "
                                 "Diagnóstico do Sistema novamente.");
        break;
    case Impedimento::Ausente:
        c.texto = QStringLiteral("O arquivo do Banco de Dados não foi encontrado, por isso sua integridade não pôde ser "
                                 "verificada. Veja a sugestão do grupo \"Arquivo do Banco de Dados\" e, com o arquivo no "
                                 "lugar, execute o Diagnóstico do Sistema novamente.");
        break;
    default:
        c.texto = QStringLiteral("A verificação da integridade do Banco de Dados não pôde ser executada, o que não indica que "
                                 "ele esteja corrompido. Execute o Diagnóstico do Sistema novamente; se o problema continuar, "
                                 "envie o relatório ao suporte técnico.");
        break;
    }
    if (!motivo.isEmpty())
        c.texto += QStringLiteral(" Motivo: ") + motivo;
    return c;
}

} // namespace

QString linhaExame(int k)
{
    static const char16_t *const linhas[NumeroExames] = {
        u"Consultando Configuração do Sistema",        u"Consultando Informações Locais",
        u"Verificando o Gerenciador Firebird",         u"Verificando o Arquivo de Banco de Dados",
        u"Verificando a Integridade do Banco de Dados", u"Verificando as Configurações de Rede",
        u"Verificando o Acesso à Internet",
    };
    // Indexed by examination number. A number out of range gives an empty string.
    return k >= 0 && k < NumeroExames ? QString::fromUtf16(linhas[k]) : QString();
}

QString tituloGrupo(int grupo)
{
    static const char16_t *const grupos[] = {
        u"Configuração do Sistema", u"Informações Locais",          u"Gerenciador do Firebird",
        u"Arquivo do Banco de Dados", u"Integridade do Banco de Dados", u"Configurações de Rede",
        u"Acesso a Internet",
    };
    // Group numbers match examination numbers. Anything outside 0 to 6 gives an empty title.
    return grupo >= 0 && grupo < 7 ? t(grupos[grupo]) : QString();
}

QVector<Conselho> conclusao(const TAListErrors &listas, Impedimento integridade, const QString &motivo)
{
    constexpr int total = int(sizeof(Regras) / sizeof(Regras[0]));
    // Index of the version rule in Regras. It is the only group-2 rule that does not set
    // outroFirebird.
    const int versao = 11;   // "Versão do Firebird difere da esperada"
    // Each rule is shown at most once per call, even when its code repeats across lists or several
    // of its codes appear.
    bool mostrado[total] = {};
    bool outroFirebird = false;
    QVector<Conselho> r;
    // Advice follows the order in which codes appear across the lists. For one code, rules are
    // tried in table order.
    for (const TListErrors &lista : listas) {
        for (int codigo : lista) {
            for (int k = 0; k < total; ++k) {
                const Regra &g = Regras[k];
                if (mostrado[k] || std::find(g.codigos.begin(), g.codigos.end(), codigo) == g.codigos.end())
                    continue;
                // The lists come in examination order, so Firebird codes are seen before integrity
                // codes. Example: a list with a code matched by a group-2 rule other than index
                // 11, followed by eDBCurrupted in the integrity list, shows only the Firebird
                // advice.
                if (codigo == eDBCurrupted && outroFirebird)
                    continue;
                // A code equal to eNotConnected selects its rule only when its own list also holds
                // eProxyActive.
                if (codigo == eNotConnected && !lista.contains(eProxyActive))
                    continue;
                // The rule is marked before the impediment branch, so the replacement advice is
                // also added only once.
                mostrado[k] = true;
                if (g.grupo == 2 && k != versao)
                    outroFirebird = true;
                // When the check could not run, the corruption advice is replaced by advice naming
                // the impediment and its motive.
                if (codigo == eDBCurrupted && integridade != Impedimento::Nenhum) {
                    r.append(conselhoNaoExecutado(integridade, motivo));
                    continue;
                }
                r.append({g.grupo, t(g.titulo), t(g.texto)});
            }
        }
    }
    return r;
}

} // namespace kemst::diag
