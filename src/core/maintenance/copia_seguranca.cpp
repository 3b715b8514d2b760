#include "maintenance/copia_seguranca.h"

#include "storage/abertura_banco.h"

#include "maintenance/arquivo_copia.h"
#include "platform/arquivos_seguros.h"
#include "storage/atualizar_banco.h"
#include "storage/auxiliares.h"
#include "storage/cifra.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "maintenance/linhas_orfas.h"
#include "storage/firebird.h"
#include "storage/mensagens_banco.h"
#include "storage/pastas.h"
#include "platform/pedido_parada.h"
#include "storage/protecao_manutencao.h"
#include "storage/servicos_banco.h"
#include "storage/uso_banco.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <vector>

namespace kemst {

namespace {

struct Traducao {
    const char16_t *contem;
    const char16_t *linha;
};

// Order matters: the first text contained in the line decides.
const Traducao TraducaoBackup[] = {
    {u"creating file", nullptr},   // " Criando Arquivo " + the backup file name
    {u"starting transaction", u" Iniciando Transação "},
    {u"writing domains", u" Gravando Domínios "},
    {u"writing shadow files", u" Gravando Arquivos de Sombra"},
    {u"writing character sets", u" Gravando Conjuntos de Caracteres "},
    {u"writing collations", u" Gravando Collations "},
    {u"writing tables", u" Gravando Tabelas"},
    {u"writing table KEMST", u"   - Gravando Tabela KEM-ST"},
    {u"writing table CONTRIBUINTE", u"   - Gravando Tabela de Contribuintes"},
    {u"writing table DECLARANTE", u"   - Gravando Tabela de Declarantes"},
    {u"writing table ANEXO1", u"   - Gravando Teabela de Anexo 1"},
    {u"writing table ANEXO2", u"   - Gravando Tabela de Anexo 2"},
    {u"writing table ANEXO3", u"   - Gravando Tabela de Anexo 3"},
    {u"writing table ANEXOEC87", u"   - Gravando Tabela de Anexo EC 87/15"},
    {u"writing table VENCIMENTOS", u"   - Gravando Tabela de Vencimentos"},
    {u"writing table ESTADOS", u"   - Gravando Tabela de Estados"},
    {u"writing functions", u" Gravando Funções"},
    {u"writing types", u" Gravando Tipos"},
    {u"writing filters", u" Granvando Filtros"},
    {u"writing id generators", u" Gravando Geradores de Identificadores"},
    {u"writing stored procedures", u" Gravando Stored Procedures"},
    {u"writing exceptions", u" Gravando Exceções"},
    {u"writing referential constraints", u" Gravando Integridade Referencial"},
    {u"writing table constraints", u" Gravando Restrições das Tabelas"},
    {u"writing triggers", u" Gravando Triggers"},
    {u"writing SQL roles", u" Gravando SQL roles"},
    {u"closing file, committing, and finishing", u" Finalizando Operação."},
};

const Traducao TraducaoRestauracao[] = {
    {u"started transaction", u" Iniciando Transação "},
    {u"restoring table KEMST", u" Restaurando tabela da KEMST"},
    {u"restoring table CONTRIBUINTE", u" Restaurando tabela de Contribuintes"},
    {u"restoring table DECLARANTE", u" Restaurando tabela de Declarantes"},
    {u"restoring table ANEXO1", u" Restaurando tabela de Anexo 1"},
    {u"restoring table ANEXO2", u" Restaurando tabela de Anexo 2"},
    {u"restoring table ANEXO3", u" Restaurando tabela de Anexo 3"},
    {u"restoring table ANEXOEC87", u" Restaurando tabela de Anexo EC 87/15"},
    {u"restoring table VENCIMENTOS", u" Restaurando tabela de Vencimentos"},
    {u"restoring table ESTADOS", u" Restaurando tabela de Estados"},
    {u"creating indexes", u" Criando índices"},
    {u"restoring trigger", u" Restaurando Triggers"},
    {u"opened file", u" Abrindo arquivo de backup"},
    {u"created database", u" Criando Banco de Dados"},
    {u"finishing, closing and going home", u" Finalizando Operação."},
    // Firebird 3 writes this last line with a comma before "and"
    {u"finishing, closing, and going home", u" Finalizando Operação."},
};

QString txt(const char16_t *t) { return QString::fromUtf16(t); }

QString textoDoErro(const std::exception &e)
{
    if (auto b = dynamic_cast<const banco::ErroBanco *>(&e))
        return b->texto();
    if (auto a = dynamic_cast<const arquivo_copia::ErroArquivo *>(&e))
        return a->texto();
    return QString::fromUtf8(e.what());
}

void removerSeExiste(const QString &arquivo)
{
    if (!arquivo.isEmpty() && QFileInfo::exists(arquivo))
        QFile::remove(arquivo);
}

// Commits what is pending and closes the connection, so that the services work on a
// file nobody in this process holds open.
void prepararBanco(TDMKEMST &dm)
{
    if (dm.conectado()) {
        if (dm.emTransacao())
            dm.commit();
        dm.desconectar();
    }
}

// Copies a file over another one; the target is replaced in one step, only when the
// copy is complete. A step the tests make fail counts as a full disk.
bool copiarSubstituindo(const QString &origem, const QString &destino, const QString &passo, QString *erro = nullptr)
{
    if (!passoManutencao(passo)) {
        if (erro)
            *erro = QStringLiteral("Não foi possível gravar %1: não há espaço no disco.").arg(destino);
        return false;
    }
    return copiarComSeguranca(origem, destino, erro);
}

// Throws the failure of a write the tests make fail at that step.
void exigirPasso(const QString &passo, const QString &arquivo)
{
    if (!passoManutencao(passo))
        throw arquivo_copia::ErroArquivo(QStringLiteral("Não foi possível gravar %1: não há espaço no disco.").arg(arquivo));
}

// Before a file made by a maintenance takes the database's place: the database must be
// the file the maintenance read. A program that is not ours (or one that bypassed the
// hold on the database) may have written it meanwhile; its work is not thrown away.
void exigirNaoAlterado(const QString &arquivoBanco, const banco::IdentidadeArquivo &lido)
{
    if (banco::identidadeArquivo(arquivoBanco) != lido)
        throw arquivo_copia::ErroArquivo(
            QStringLiteral("O Banco de Dados %1 foi alterado por outro programa enquanto a operação era feita. Ele não foi "
                           "substituído, para que nada do que foi gravado nele se perca.")
                .arg(arquivoBanco));
}

// The private folder of one run's working files (0700, a name of its own, removed at
// the end): they never meet the user's own files of the temporary folder.
std::unique_ptr<QTemporaryDir> pastaDeTrabalho()
{
    // the process in the name: a later start removes what a killed one left
    auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kemst-trabalho-") + marcaDoProcesso()
                                             + QStringLiteral("-XXXXXX"));
    if (!d->isValid())
        throw arquivo_copia::ErroArquivo(QStringLiteral("Não foi possível criar a pasta de trabalho em ") + QDir::tempPath()
                                         + QStringLiteral(": ") + d->errorString());
    somenteDono(d->path());
    return d;
}

// Whether two names are the same file (the same one reached by another path too).
bool mesmoArquivo(const QString &a, const QString &b)
{
    const QFileInfo ia(a), ib(b);
    if (!ia.exists() || !ib.exists())
        return QDir::cleanPath(ia.absoluteFilePath()) == QDir::cleanPath(ib.absoluteFilePath());
    return ia.canonicalFilePath() == ib.canonicalFilePath();
}

const char16_t MsgFalhaCopia[] =
    u"Não foi possível fazer a Cópia de Segurança. Os seguintes problemas podem ter acontecido:\r\r   - Alguma conexão "
    u"com o Banco de Dados pode ter ficado aberta\r     (principalmente no uso em rede).\r   - Erro na midia de "
    u"gravação\r     (disquete falhado, disco cheio ou sem permissão para gravação).\r   - Banco de dados "
    u"corrompido\r     (tente usar o utilitário de recuperação antes de fazer a Cópia de Segurança).";

const char16_t MsgFalhaRestauracao[] =
    u"Não foi possível restaurar a Cópia de Segurança. Os seguintes problemas podem ter acontecido:\r\r   - Alguma "
    u"conexão com o Banco de Dados pode ter ficado aberta\r     (principalmente no uso em rede).\r   - Erro na mídia "
    u"de leitura (disquete falhado).\r   - Banco de dados de origem estava corrompido\r     (tente usar o utilitário "
    u"de Correção antes de fazer a Cópia de Segurança, no menu\r     Ferramentas | Corrigir Banco de Dados "
    u"Corrompido).";

const char16_t MsgFalhaReparo[] =
    u"Não foi possível recuperar o banco de dados.\rÉ possível que tenha ficado conexões abertas ou o banco está "
    u"muito danificado.\rTente novamente.";

const char16_t MsgForcarReparo[] =
    u"Não foram detectados erros no Banco de Dados, mesmo assim você pode forçar uma reparação caso esteja com "
    u"problemas no sistema.\r\rVocê deseja forçar a execução do processo de recuperação?";

const char16_t MsgFalhaSaida[] =
    u"Não foi possível executar a cópia.\rUtilize o utilitário de Diagnóstico do Sistema\rpara detectar o problema.";
const char16_t MsgCorrompidoSaida[] = u"O Banco de Dados está corrompido.\rCópia de segurança cancelada.";
const char16_t MsgFechamentoSaida[] =
    u"Não foi possível fechar o banco de dados.\rA cópia preventiva não pode ser realizada.\rPossíveis causas para "
    u"este problema:\r - Outras máquinas podem estar acessando os dados via rede;\r - Um programa externo (como um "
    u"gerenciador de dados) pode\r   estar acessando a base de dados da KEM-ST;\r - Um programa externo pode estar "
    u"acessando fisicamente o\r   arquivo de dados (copiando o arquivo por exemplo).";

} // namespace

// ------------------------------------------------------------------ archive naming and marker

QString nomeEntradaCopia(const QString &arquivoZip)
{
    QString nome = QFileInfo(arquivoZip).fileName();
    const qsizetype i = nome.indexOf(QStringLiteral(".zip"), 0, Qt::CaseSensitive);
    if (i >= 0)
        nome.remove(i, 4);
    return nome + QStringLiteral(".gbk");
}

QByteArray comentarioCopia() { return EncodeString(chaveCifra(), txt(MarcadorCopia)); }

bool comentarioValido(const QByteArray &comentario)
{
    return DecodeString(chaveCifra(), comentario) == txt(MarcadorCopia);
}

QString nomeEntradaCopiaDanificada(const QString &arquivoZip)
{
    return nomeEntradaCopia(arquivoZip).chopped(4) + QStringLiteral(".fdb");
}

QByteArray comentarioCopiaDanificada() { return EncodeString(chaveCifra(), txt(MarcadorCopiaDanificada)); }

bool comentarioCopiaDanificadaValido(const QByteArray &comentario)
{
    return DecodeString(chaveCifra(), comentario) == txt(MarcadorCopiaDanificada);
}

// ------------------------------------------------------------------ translation of the verbose output

QString traduzirLinhaBackup(const QString &linha, const QString &caminhoBanco, const QString &arquivoBackup)
{
    // "readied database" comes first and names the database
    if (linha.contains(u"readied database"))
        return QStringLiteral(" Banco de dados ") + caminhoBanco + QStringLiteral(" preparado para a o Backup.");
    for (const Traducao &t : TraducaoBackup) {
        if (linha.contains(txt(t.contem)))
            return t.linha ? txt(t.linha) : QStringLiteral(" Criando Arquivo ") + arquivoBackup;
    }
    return {};
}

QString traduzirLinhaRestauracao(const QString &linha)
{
    for (const Traducao &t : TraducaoRestauracao)
        if (linha.contains(txt(t.contem)))
            return txt(t.linha);
    return {};
}

// ------------------------------------------------------------------ progress

void ProgressoCopia::linha(const QString &texto)
{
    dialogo_.linha(texto);
    barra(std::min(100, barra_ + passo_));
    if (saida_)
        barraSaida(std::min(50, barraSaida_ + 1));
    dialogo_.eventos();
}

void ProgressoCopia::barra(int valor)
{
    barra_ = valor;
    dialogo_.passo(valor, 100);
}

void ProgressoCopia::barraSaida(int valor)
{
    barraSaida_ = valor;
    if (saida_) {
        saida_->passo(valor, 50);
        saida_->eventos();
    }
}

// ------------------------------------------------------------------ preventive copy

QString arquivoPreventivo() { return CaminhoBanco + QStringLiteral(".old"); }

bool fazerCopiaPreventiva()
{
    if (servicos::alvoDe(CaminhoBanco).remoto || !QFileInfo(CaminhoBanco).isFile())
        return false;
    if (!copiarSubstituindo(CaminhoBanco, arquivoPreventivo(), QStringLiteral("copia-preventiva")))
        return false;
    // the copy is read by the same users as the database, and may become it again
    copiarModoEGrupo(CaminhoBanco, arquivoPreventivo());
    return true;
}

void devolverCopiaPreventiva()
{
    const QString old = arquivoPreventivo();
    if (servicos::alvoDe(CaminhoBanco).remoto || !QFileInfo::exists(old))
        return;
    // the file that becomes the database again keeps the mode, owner and group of the
    // one it replaces: the other users of the database keep their access
    if (QFileInfo::exists(CaminhoBanco))
        copiarModoEGrupo(CaminhoBanco, old);
    // one step: the database file is always either the one before or the copy
    substituirArquivo(old, CaminhoBanco);
}

void apagarCopiaPreventiva()
{
    if (!servicos::alvoDe(CaminhoBanco).remoto)
        removerSeExiste(arquivoPreventivo());
}

// ------------------------------------------------------------------ integrity check

namespace {

// Warnings alone (no error) may be what a writer killed in the middle of its transaction
// left: record versions and index entries of a transaction that never ended. A mend
// clears those without losing a row, while the warnings of a page overwritten by
// something else cost rows. So a copy of the file is mended and checked again: when it
// comes out clean and holds, table by table, as many rows as the database, the warnings
// were no damage. The database itself is not touched. A summary that stays without its
// counts (the engine words none now and then, more often after a killed writer) is put
// to the same proof.
bool avisosQueACorrecaoLimpa(const QString &achados)
{
    const bool semContagens = !achados.contains(u'\n');
    if (!(achadosSoAvisos(achados) || semContagens) || servicos::alvoDe(CaminhoBanco).remoto)
        return false;
    try {
        const auto trabalho = pastaDeTrabalho();
        const QString copia = QDir(trabalho->path()).filePath(QStringLiteral("verificacao.fdb"));
        if (!copiarComSeguranca(CaminhoBanco, copia))
            return false;
        try {
            servicos::reparar(copia, servicos::ReparoCompleto | servicos::ReparoCorrigir | servicos::ReparoIgnorarChecksum);
        } catch (const banco::ErroBanco &e) {
            if (!servicos::ehAchadoDaValidacao(e.codigo()))
                return false;
        }
        try {
            servicos::reparar(copia, servicos::ReparoValidar | servicos::ReparoCompleto | servicos::ReparoSomenteVerificar
                                         | servicos::ReparoIgnorarChecksum);
        } catch (const banco::ErroBanco &e) {
            if (!servicos::ehAchadoDaValidacao(e.codigo()) || achadosSaoDano(e.texto()))
                return false;
        }
        const QMap<QString, qint64> noBanco = contarLinhasPorTabela(CaminhoBanco);
        const QMap<QString, qint64> naCopia = contarLinhasPorTabela(copia);
        for (auto i = noBanco.cbegin(); i != noBanco.cend(); ++i)
            if (i.value() < 0 || naCopia.value(i.key(), -1) != i.value())
                return false;
        return true;
    } catch (const std::exception &) {
        return false; // what could not be shown harmless counts as damage
    }
}

} // namespace

bool VerificarBanco()
{
    // The engine now and then ends the check with the bare summary and none of its counts;
    // the check is then run again, and a summary that stays bare counts as damage.
    for (int tentativa = 0;; ++tentativa) {
        try {
            servicos::reparar(CaminhoBanco, servicos::ReparoValidar | servicos::ReparoCompleto
                                                | servicos::ReparoSomenteVerificar | servicos::ReparoIgnorarChecksum);
            return true;
        } catch (const banco::ErroBanco &e) {
            // the validation raises what it found in the file as the error of the call;
            // the warnings a killed writer leaves (orphan pages) are no damage
            if (!servicos::ehAchadoDaValidacao(e.codigo()))
                throw;
            const bool semContagens = !e.texto().contains(u'\n');
            if (semContagens && tentativa < 3)
                continue;
            return !achadosSaoDano(e.texto()) || avisosQueACorrecaoLimpa(e.texto());
        }
    }
}

// ------------------------------------------------------------------ copy

bool GerarCopia(const QString &destino, ProgressoCopia &p)
{
    bool ok = false;
    try {
        if (mesmoArquivo(destino, CaminhoBanco) || mesmoArquivo(destino, arquivoPreventivo()))
            throw arquivo_copia::ErroArquivo(QStringLiteral("O destino escolhido é o próprio arquivo do Banco de Dados."));
        const auto trabalho = pastaDeTrabalho();
        const QString entrada = QDir(trabalho->path()).filePath(nomeEntradaCopia(destino));
        const QString arquivo = QDir(trabalho->path()).filePath(QStringLiteral("copia.zip"));
        exigirPasso(QStringLiteral("backup-servidor"), entrada);
        if (servicos::alvoDe(CaminhoBanco).remoto) {
            // the server sends the backup over the connection: no folder is shared with it
            p.linha(QStringLiteral(" Recebendo do servidor a cópia do Banco de Dados ") + CaminhoBanco);
            servicos::backupParaEsteComputador(CaminhoBanco, entrada, [&](qint64) { p.eventos(); });
            p.linha(QStringLiteral(" Finalizando Operação."));
        } else {
            servicos::backup(CaminhoBanco, entrada, 0, true, [&](const QString &l) {
                const QString t = traduzirLinhaBackup(l, CaminhoBanco, entrada);
                if (!t.isEmpty())
                    p.linha(t);
            });
        }
        somenteDono(entrada);
        p.linha(QString());
        p.linha(QStringLiteral(" Arquivo da Cópia de Segurança gerado com sucesso."));
        p.linha(QStringLiteral(" Compactando o arquivo, aguarde..."));
        p.barra(0);
        // the window repaints its list here before the archive work starts
        p.eventos();

        exigirPasso(QStringLiteral("arquivo-compactado"), arquivo);
        arquivo_copia::criar(arquivo, entrada, nomeEntradaCopia(destino), comentarioCopia());
        somenteDono(arquivo);
        QFile::remove(entrada);

        p.linha(QStringLiteral(" Copiando para o destino escolhido..."));
        // the old archive gives way to the new one in one step, only once it is complete
        if (!copiarSubstituindo(arquivo, destino, QStringLiteral("destino")))
            throw arquivo_copia::ErroArquivo(QStringLiteral("Não foi possível copiar o arquivo para o destino escolhido."));
        p.linha(QString());
        p.linha(QStringLiteral(" Cópia de Segurança concluída com sucesso."));
        p.barra(100);
        ok = true;
    } catch (const std::exception &e) {
        p.linha(QString());
        p.linha(QStringLiteral(" A Cópia de segurança falhou. Erro: ") + textoDoErro(e));
        p.barra(0);
    }
    return ok;
}

bool GerarCopiaDanificada(const QString &destino, ProgressoCopia &p)
{
    bool ok = false;
    try {
        if (servicos::alvoDe(CaminhoBanco).remoto)
            throw arquivo_copia::ErroArquivo(QStringLiteral("O arquivo de um Banco de Dados em servidor não pode ser copiado "
                                                            "deste computador."));
        if (mesmoArquivo(destino, CaminhoBanco) || mesmoArquivo(destino, arquivoPreventivo()))
            throw arquivo_copia::ErroArquivo(QStringLiteral("O destino escolhido é o próprio arquivo do Banco de Dados."));
        // the file is read as a whole: nobody may write it meanwhile
        banco::UsoExclusivo uso;
        QString erro;
        if (!uso.obter(&erro))
            throw arquivo_copia::ErroArquivo(erro);
        const auto trabalho = pastaDeTrabalho();
        const QString arquivo = QDir(trabalho->path()).filePath(QStringLiteral("copia.zip"));
        p.linha(QStringLiteral(" Gerando uma cópia do arquivo do Banco de Dados como ele está, aguarde..."));
        p.eventos();
        exigirPasso(QStringLiteral("arquivo-compactado"), arquivo);
        arquivo_copia::criar(arquivo, CaminhoBanco, nomeEntradaCopiaDanificada(destino), comentarioCopiaDanificada());
        p.linha(QStringLiteral(" Copiando para o destino escolhido..."));
        if (!copiarSubstituindo(arquivo, destino, QStringLiteral("destino")))
            throw arquivo_copia::ErroArquivo(QStringLiteral("Não foi possível copiar o arquivo para o destino escolhido."));
        p.linha(QString());
        p.linha(QStringLiteral(" Foi gravada uma cópia do Banco de Dados danificado em ") + destino + u'.');
        p.linha(QStringLiteral(" Ela só pode ser restaurada pela correção (kemst reparar --copia ARQUIVO)."));
        ok = true;
    } catch (const std::exception &e) {
        p.linha(QString());
        p.linha(QStringLiteral(" A cópia do Banco de Dados danificado falhou. Erro: ") + textoDoErro(e));
    }
    return ok;
}

// ------------------------------------------------------------------ restore

namespace {

// The folder of a path on the server, with its separator ("/srv/kemst/" or "C:\\Dados\\");
// empty when the path names no folder (an alias).
QString pastaNoServidor(const QString &caminho)
{
    const qsizetype i = std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    return i < 0 ? QString() : caminho.left(i + 1);
}

// A database on a server: the backup goes to the server over the service connection and
// is restored into a new file beside the database there; once that one is complete and
// opens, the server's database is saved to this computer (the preventive copy) and
// replaced by the same backup. Should the replacement fail, the preventive copy is put
// back. Leaves the data module on the server's database, disconnected.
void restaurarNoServidor(const QString &backup, const QString &bancoVivo, TDMKEMST &dm, ProgressoCopia &p,
                         const servicos::SaidaLinha &saida, const QString &pastaTrabalho)
{
    const servicos::Alvo alvo = servicos::alvoDe(bancoVivo);
    const QString servidor = bancoVivo.left(bancoVivo.size() - alvo.banco.size()); // "host[/port]:"
    const QString pasta = pastaNoServidor(alvo.banco);
    if (pasta.isEmpty())
        throw arquivo_copia::ErroArquivo(QStringLiteral("O caminho do Banco de Dados no servidor (%1) não indica a sua pasta; "
                                                        "informe o caminho completo em Opções, Configurações de Rede.")
                                             .arg(alvo.banco));
    const QString nomeNovo = QFileInfo(alvo.banco.mid(pasta.size())).fileName() + QStringLiteral(".restaurando-")
                             + QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString novo = servidor + pasta + nomeNovo;
    bool novoExiste = false;
    auto apagarNovo = [&] {
        if (!novoExiste)
            return;
        novoExiste = false;
        // a server still closing the file (another attachment to it, its own restore
        // ending) refuses the deletion for a moment: it is tried again a few times
        for (int tentativa = 1;; ++tentativa) {
            try {
                servicos::apagarBanco(novo);
                return;
            } catch (const banco::ErroBanco &e) {
                // never created, or already removed by the failed restore: nothing to delete
                if (classificarFalha(e.codigo(), e.texto()) == FalhaDeConexao::BancoInexistente)
                    return;
                if (tentativa < 10) {
                    QThread::msleep(300);
                    continue;
                }
                p.linha(QStringLiteral(" Não foi possível apagar no servidor o arquivo de trabalho ") + pasta + nomeNovo
                        + QStringLiteral(": ") + e.texto());
                return;
            }
        }
    };
    try {
        // 1. into a new database on the server, which must be complete and open
        exigirPasso(QStringLiteral("restaurar-servidor"), novo);
        novoExiste = true;
        servicos::restaurarDesteComputador(backup, novo, servicos::RestauracaoCriar, saida);
        CaminhoBanco = novo;
        AtualizarBanco(dm);
        carregarEstados(dm.estados());
        dm.commit();
        prepararBanco(dm);
        CaminhoBanco = bancoVivo;

        // 2. the database there now, saved on this computer first
        p.linha(QStringLiteral(" Guardando neste computador uma cópia preventiva do Banco de Dados do servidor"));
        const QString preventiva = QDir(pastaTrabalho).filePath(QStringLiteral("preventiva.gbk"));
        bool temPreventiva = false;
        try {
            servicos::backupParaEsteComputador(bancoVivo, preventiva, [&](qint64) { p.eventos(); });
            temPreventiva = true;
        } catch (const banco::ErroBanco &e) {
            // no database there yet: nothing to protect
            if (classificarFalha(e.codigo(), e.texto()) != FalhaDeConexao::BancoInexistente)
                throw banco::ErroBanco(QStringLiteral("Não foi possível fazer a cópia preventiva do Banco de Dados do "
                                                      "servidor; nada foi substituído. ")
                                           + e.texto(),
                                       e.operacao(), e.codigo());
        }

        // 3. the replacement, with the way back
        p.linha(QStringLiteral(" Substituindo o Banco de Dados no servidor"));
        exigirPasso(QStringLiteral("substituir-banco"), bancoVivo);
        try {
            servicos::restaurarDesteComputador(backup, bancoVivo, servicos::RestauracaoSubstituir | servicos::RestauracaoCriar,
                                               {});
        } catch (const std::exception &falha) {
            const QString motivo = textoDoErro(falha);
            if (!temPreventiva)
                throw;
            p.linha(QStringLiteral(" Devolvendo ao servidor o Banco de Dados anterior"));
            try {
                servicos::restaurarDesteComputador(preventiva, bancoVivo,
                                                   servicos::RestauracaoSubstituir | servicos::RestauracaoCriar, {});
            } catch (const std::exception &e) {
                // the restored copy stays on the server, the preventive one on this computer
                novoExiste = false;
                const QString pastaGuarda = pastaPrograma() + QStringLiteral("/Backup");
                criarPastaPrivada(pastaGuarda);
                const QString guarda = pastaGuarda + QStringLiteral("/servidor-preventiva-")
                                       + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
                                       + QStringLiteral(".gbk");
                const bool guardou = QFile::copy(preventiva, guarda);
                throw arquivo_copia::ErroArquivo(
                    QStringLiteral("%1\rTambém não foi possível devolver o Banco de Dados anterior (%2). A cópia restaurada e "
                                   "verificada está no servidor em %3; %4")
                        .arg(motivo, textoDoErro(e), pasta + nomeNovo,
                             guardou
                                 ? QStringLiteral("o Banco de Dados anterior foi guardado neste computador em %1.").arg(guarda)
                                 : QStringLiteral("não foi possível guardar o Banco de Dados anterior neste computador.")));
            }
            throw arquivo_copia::ErroArquivo(motivo + QStringLiteral("\rO Banco de Dados anterior foi devolvido ao servidor."));
        }
        QFile::remove(preventiva);
        apagarNovo();
    } catch (...) {
        try {
            prepararBanco(dm);
        } catch (...) {
        }
        CaminhoBanco = bancoVivo;
        apagarNovo();
        throw;
    }
}

} // namespace

bool RestaurarCopia(const QString &arquivo, TDMKEMST &dm, ProgressoCopia &p, bool *recusado, bool *substituiu,
                    bool *interrompida)
{
    if (recusado)
        *recusado = false;
    if (substituiu)
        *substituiu = false;
    if (interrompida)
        *interrompida = false;
    p.linha(QStringLiteral(" Iniciando restauração da Cópia de Segurança."));
    p.linha(QStringLiteral(" Descompactando o arquivo de origem, aguarde..."));

    // A file that is not a zip archive is no copy of ours either.
    const auto comentario = arquivo_copia::lerComentario(arquivo);
    if (comentario && comentarioCopiaDanificadaValido(*comentario)) {
        p.linha(QString());
        p.linha(QStringLiteral(" O arquivo é a cópia de um Banco de Dados danificado."));
        p.linha(QStringLiteral(" Ela só pode ser restaurada pela correção (kemst reparar --copia ARQUIVO)."));
        p.linha(QString());
        p.linha(QStringLiteral(" A Restauração da Cópia de Segurança não pode ser executada."));
        p.barra(0);
        if (recusado)
            *recusado = true;
        return true;
    }
    if (!comentario || !comentarioValido(*comentario)) {
        p.linha(QString());
        p.linha(QStringLiteral(" Erro ao validar o arquivo."));
        p.linha(QStringLiteral(" O arquivo sendo restaurado não é uma base de dados KEM-ST 3 válida."));
        p.linha(QString());
        p.linha(QStringLiteral(" A Restauração da Cópia de Segurança não pode ser executada."));
        p.barra(0);
        if (recusado)
            *recusado = true;
        return true;
    }

    const QString bancoVivo = CaminhoBanco;
    const bool local = !servicos::alvoDe(bancoVivo).remoto;
    QString novo;
    bool ok = false;
    try {
        const auto trabalho = pastaDeTrabalho();
        exigirPasso(QStringLiteral("extrair"), trabalho->path());
        const QStringList arquivos = arquivo_copia::extrair(arquivo, trabalho->path());
        if (arquivos.isEmpty())
            throw arquivo_copia::ErroArquivo(QStringLiteral("O arquivo compactado não contém a cópia do banco de dados."));
        const QString backup = arquivos.last();
        parada::verificar(); // nothing changed yet

        p.linha(QString());
        p.linha(QStringLiteral(" Iniciando transferência dos dados:"));
        prepararBanco(dm);
        // what the database file is now: it is replaced only if nobody wrote it meanwhile
        const banco::IdentidadeArquivo antes = banco::identidadeArquivo(bancoVivo);

        auto saida = [&](const QString &l) {
            const QString t = traduzirLinhaRestauracao(l);
            if (!t.isEmpty())
                p.linha(t);
        };
        if (local) {
            // A local database is restored into a new file beside it; the database file
            // is replaced in one step only once the new one is complete and opens, so an
            // interruption leaves the old database or the new one, never a mixture.
            novo = QFileInfo(bancoVivo).absoluteDir().filePath(
                prefixoRestauracao() + QString::number(QRandomGenerator::global()->generate64(), 36));
            exigirPasso(QStringLiteral("restaurar-servidor"), novo);
            servicos::restaurar(backup, novo, servicos::RestauracaoCriar, true, saida);
            CaminhoBanco = novo;
        } else {
            restaurarNoServidor(backup, bancoVivo, dm, p, saida, trabalho->path());
        }

        p.linha(QString());
        p.linha(QStringLiteral(" Verificando estrutura da Base de dados, aguarde..."));
        AtualizarBanco(dm);
        carregarEstados(dm.estados()); // the states of the restored database; it opens
        dm.commit();

        if (local) {
            prepararBanco(dm);
            parada::verificar(); // the last moment at which the database is still the old one
            exigirPasso(QStringLiteral("substituir-banco"), bancoVivo);
            exigirNaoAlterado(bancoVivo, antes);
            copiarModoEGrupo(bancoVivo, novo);
            sincronizarNoDisco(novo);
            QString erro;
            if (!substituirArquivo(novo, bancoVivo, &erro))
                throw arquivo_copia::ErroArquivo(erro);
            novo.clear();
            CaminhoBanco = bancoVivo;
            if (substituiu)
                *substituiu = true;
        }

        p.linha(QString());
        p.linha(QStringLiteral(" Cópia de Segurança restaurada com sucesso."));
        p.barra(100);
        dm.conectar();
        dm.avisarListas(ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);
        ok = true;
    } catch (const parada::ParadaPedida &) {
        try {
            prepararBanco(dm);
        } catch (...) {
        }
        CaminhoBanco = bancoVivo;
        p.linha(QString());
        p.linha(QStringLiteral(" Restauração interrompida a pedido: o Banco de Dados continua o de antes."));
        p.barra(0);
        if (interrompida)
            *interrompida = true;
    } catch (const std::exception &e) {
        try {
            prepararBanco(dm);
        } catch (...) {
        }
        CaminhoBanco = bancoVivo;
        p.linha(QString());
        p.linha(QStringLiteral(" A restauração Cópia de Segurança falhou. Erro: ") + textoDoErro(e));
        p.barra(0);
    }
    CaminhoBanco = bancoVivo;
    removerSeExiste(novo);
    return ok;
}

// ------------------------------------------------------------------ dialog defaults

QString nomeCopiaPadrao(const QDateTime &agora)
{
    const QString nome = QStringLiteral("bkKEMSTDB") + CarimboDataHora(agora) + QStringLiteral(".zip");
    const QString pasta = LerPasta(QStringLiteral("Backup"), QStringLiteral("CaminhoCS"));
    if (pasta.isEmpty())
        return QDir::current().filePath(nome);
    return QDir(pasta).filePath(nome);
}

QString pastaInicialRestauracao()
{
    const QString pasta = LerPasta(QStringLiteral("Backup"), QStringLiteral("CaminhoCS"));
    return pasta.isEmpty() ? QDir::currentPath() : pasta;
}

// ------------------------------------------------------------------ "&Gerar"

// ------------------------------------------------------------------ exclusive work

int outrasConexoes(TDMKEMST &dm)
{
    auto l = dm.conexao().consultarUm(QStringLiteral(
        "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
        "AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
    dm.commit();
    return l ? int(l->inteiro(0)) : 0;
}

namespace {

// Restoring and repairing rewrite the database file: with another program or computer
// still attached, that one would go on writing into a file that is no longer the
// database; the integrity check before a copy cannot run beside other attachments
// either. Says so and stops before anything is touched.
bool bancoEmUsoPorOutros(TDMKEMST &dm, Interacao &interacao, ProgressoCopia *p)
{
    int outras = 0;
    try {
        outras = outrasConexoes(dm);
    } catch (const std::exception &) {
        return false; // the work itself reports a database it cannot open
    }
    if (outras == 0)
        return false;
    const QString texto = QStringLiteral("O Banco de Dados está sendo usado por outro programa ou computador "
                                         "(%1 conexão(ões) aberta(s)).\rFeche a KEM-ST nos outros computadores e os "
                                         "demais programas que usam o Banco de Dados e tente novamente.")
                              .arg(outras);
    if (p) {
        p->linha(QStringLiteral(" O Banco de Dados está em uso por outro programa ou computador."));
        p->linha(QStringLiteral(" Operação cancelada."));
    }
    interacao.aviso(QStringLiteral("Atenção"), texto);
    return true;
}

// A full disk under the database or its lock folder: said as it is, before anything
// starts (the engine could not even open the file, and a lock that cannot be written says
// nothing about other programs).
bool discoCheio(Interacao &interacao, Progresso &p)
{
    if (servicos::alvoDe(CaminhoBanco).remoto)
        return false;
    QString cheio = faltaDeEspacoNasTravas();
    if (cheio.isEmpty())
        cheio = faltaDeEspaco(QFileInfo(CaminhoBanco).absolutePath(), 1024 * 1024);
    if (cheio.isEmpty())
        return false;
    p.linha(QStringLiteral(" O disco do Banco de Dados está cheio."));
    p.linha(QStringLiteral(" Operação cancelada. Nada foi alterado."));
    interacao.erro(QStringLiteral("Erro"), cheio);
    return true;
}

// One maintenance at a time per database file, whatever program runs it.
bool outraManutencaoEmAndamento(TravaManutencao &trava, Interacao &interacao, ProgressoCopia *p)
{
    if (trava.obter())
        return false;
    if (p) {
        p->linha(QStringLiteral(" Outra operação de manutenção está em andamento neste Banco de Dados."));
        p->linha(QStringLiteral(" Operação cancelada."));
    }
    interacao.aviso(QStringLiteral("Atenção"),
                    QStringLiteral("Outra operação de manutenção (cópia de segurança, restauração ou correção) está em "
                                   "andamento neste Banco de Dados, em outro programa ou computador.\rAguarde o seu fim e "
                                   "tente novamente."));
    return true;
}

// A restore or repair replaces the database file: from here to its end no other program
// may open it (they wait, and are refused after a while, in TDMKEMST::conectar). Taken
// once our own connection is closed; refused while another program has the file open.
bool semUsoExclusivo(banco::UsoExclusivo &uso, Interacao &interacao, ProgressoCopia &p)
{
    if (servicos::alvoDe(CaminhoBanco).remoto)
        return false; // the server itself refuses to replace a database in use
    QString erro;
    if (uso.obter(&erro))
        return false;
    p.linha(QStringLiteral(" O Banco de Dados está em uso por outro programa ou computador."));
    p.linha(QStringLiteral(" Operação cancelada."));
    interacao.aviso(QStringLiteral("Atenção"), erro
                                                   + QStringLiteral("\rFeche a KEM-ST nos outros computadores e os demais "
                                                                    "programas que usam o Banco de Dados e tente novamente."));
    return true;
}

// Without the preventive copy a restore or a repair that fails half-way would leave
// nothing to go back to: such work does not start.
bool semCopiaPreventiva(Interacao &interacao, ProgressoCopia &p, const QString &operacao)
{
    if (servicos::alvoDe(CaminhoBanco).remoto)
        return false; // the server's file is not reachable here; the server keeps it
    if (!QFileInfo::exists(CaminhoBanco))
        return false; // no database file: there is nothing to protect
    if (fazerCopiaPreventiva())
        return false;
    p.linha(QStringLiteral(" Não foi possível criar uma cópia preventiva"));
    p.linha(QStringLiteral(" ") + operacao + QStringLiteral(" cancelada: sem a cópia preventiva o Banco de Dados atual "
                                                            "não estaria protegido. Nada foi alterado."));
    p.barra(0);
    interacao.erro(QStringLiteral("Erro"),
                   QStringLiteral("Não foi possível criar a cópia preventiva do Banco de Dados (%1).\r"
                                  "Verifique se há espaço livre no disco e permissão de gravação na pasta do Banco de Dados.\r\r"
                                  "%2 cancelada. Nada foi alterado.")
                       .arg(arquivoPreventivo(), operacao));
    removerSeExiste(arquivoPreventivo());
    return true;
}

// What every maintenance that replaces the database file does once nobody else is
// attached: no other maintenance, the database closed and held alone, leftovers of an
// earlier one handled, the preventive copy made. The locks stay with the caller; the
// answer is the result to end with, or nothing to go on.
std::optional<ResultadoManutencao> tomarBancoParaSubstituir(TravaManutencao &trava, banco::UsoExclusivo &uso, TDMKEMST &dm,
                                                            Interacao &interacao, Progresso &progresso, ProgressoCopia &pc,
                                                            const std::function<void(const QString &)> &dizer,
                                                            const QString &preparo, const QString &operacao)
{
    if (outraManutencaoEmAndamento(trava, interacao, &pc))
        return ResultadoManutencao::EmUso;
    dizer(preparo);
    prepararBanco(dm);
    if (semUsoExclusivo(uso, interacao, pc))
        return ResultadoManutencao::EmUso;
    if (!tratarRestosManutencao(interacao, &progresso, true))
        return ResultadoManutencao::Cancelado;
    dizer(QStringLiteral(" Gerando cópia preventiva do Banco de Dados atual"));
    if (semCopiaPreventiva(interacao, pc, operacao))
        return ResultadoManutencao::Falhou;
    return std::nullopt;
}

} // namespace

ResultadoManutencao executarGerar(const QString &arquivoEscolhido, TDMKEMST &dm, Interacao &interacao, Progresso &progresso)
{
    const QString arquivo = arquivoEscolhido.trimmed();
    const QFileInfo info(arquivo);
    const QString pasta = info.absolutePath();
    if (arquivo.isEmpty() || !QDir(pasta).exists()) {
        interacao.aviso(QStringLiteral("Aviso"),
                        QStringLiteral("A pasta escolhida não existe.\rEscolha outro caminho para a realizar a Cópia de Segurança."));
        return ResultadoManutencao::Cancelado;
    }
    const QString doSistema = QDir::cleanPath(pastaPrograma() + QStringLiteral("/backup")).toUpper();
    if (QDir::cleanPath(pasta).toUpper() == doSistema) {
        interacao.aviso(QStringLiteral("Aviso"),
                        QStringLiteral("A pasta escolhida faz parte do sistema e é de uso exclusivo do mesmo.\rEscolha outro "
                                       "caminho para a realizar a Cópia de Segurança."));
        return ResultadoManutencao::Cancelado;
    }
    // a copy written over the database itself would replace it by an archive
    if (mesmoArquivo(arquivo, CaminhoBanco) || mesmoArquivo(arquivo, arquivoPreventivo())) {
        interacao.aviso(QStringLiteral("Aviso"),
                        QStringLiteral("O arquivo escolhido é o próprio Banco de Dados.\rEscolha outro caminho para a realizar "
                                       "a Cópia de Segurança."));
        return ResultadoManutencao::Cancelado;
    }
    if (info.exists()
        && !interacao.perguntaNao(QStringLiteral("Aviso"),
                               QStringLiteral("Já existe uma cópia de segurança no mesmo local escolhido.    \rVocê deseja "
                                              "gravar por cima desta cópia?\r"),
                               Icone::Aviso))
        return ResultadoManutencao::Cancelado;

    if (discoCheio(interacao, progresso))
        return ResultadoManutencao::Falhou;
    ProgressoCopia p(progresso, ProgressoCopia::Copia);
    // the integrity check that comes first needs the database alone
    if (bancoEmUsoPorOutros(dm, interacao, &p))
        return ResultadoManutencao::EmUso;
    TravaManutencao trava;
    if (outraManutencaoEmAndamento(trava, interacao, &p))
        return ResultadoManutencao::EmUso;
    p.linha(QStringLiteral(" Preparando o Banco de Dados para a cópia"));
    prepararBanco(dm);
    if (!tratarRestosManutencao(interacao, &progresso, true))
        return ResultadoManutencao::Cancelado;

    p.linha(QStringLiteral(" Verificando integridade do Banco de Dados"));
    if (!VerificarBanco()) {
        for (const char16_t *l : {u" ", u" Atenção!", u" ", u" Foi detectado que o Banco de Dados está corrompido.",
                                  u" É necessário corrigir o Banco de dados antes de fazer o Backup.",
                                  u" No menu Ferramentas, escolha 'Corrigir Banco de Dados Corrompido'."})
            p.linha(txt(l));
        // the user still holds a copy: the file as it is, marked as damaged
        p.linha(QStringLiteral(" "));
        GerarCopiaDanificada(arquivo, p);
        p.barra(0);
        return ResultadoManutencao::Corrompido;
    }

    // The copy only reads the database: no preventive copy is made (one left behind by a
    // kill would later be offered as a way back to an older database).
    p.linha(QStringLiteral(" "));

    const bool ok = GerarCopia(arquivo, p);
    if (!ok) {
        interacao.erro(QStringLiteral("Erro"), txt(MsgFalhaCopia));
        p.linha(QString());
        p.linha(QStringLiteral(" A Cópia de segurança falhou."));
        p.barra(0);
    }
    return ok ? ResultadoManutencao::Concluido : ResultadoManutencao::Falhou;
}

// ------------------------------------------------------------------ "&Restaurar"

ResultadoManutencao executarRestaurar(const QString &arquivoEscolhido, TDMKEMST &dm, Interacao &interacao, Progresso &progresso)
{
    const QString arquivo = arquivoEscolhido.trimmed();
    if (discoCheio(interacao, progresso))
        return ResultadoManutencao::Falhou;
    ProgressoCopia p(progresso, ProgressoCopia::Restauracao);
    if (bancoEmUsoPorOutros(dm, interacao, &p))
        return ResultadoManutencao::EmUso;
    TravaManutencao trava;
    banco::UsoExclusivo uso;
    if (const auto fim = tomarBancoParaSubstituir(trava, uso, dm, interacao, progresso, p,
                                                  [&](const QString &l) { p.linha(l); },
                                                  QStringLiteral(" Preparando o Banco de Dados para a cópia"),
                                                  QStringLiteral("Restauração")))
        return *fim;
    p.linha(QStringLiteral(" "));

    ResultadoManutencao r = ResultadoManutencao::Concluido;
    if (arquivo.isEmpty() || !QDir(QFileInfo(arquivo).absolutePath()).exists()) {
        interacao.aviso(QStringLiteral("Aviso"),
                        QStringLiteral("A pasta escolhida não existe.\rEscolha outro caminho para restaurar a Cópia de Segurança."));
        r = ResultadoManutencao::Cancelado;
    } else {
        bool recusado = false, substituiu = false;
        bool interrompida = false;
        const bool restaurada = RestaurarCopia(arquivo, dm, p, &recusado, &substituiu, &interrompida);
        if (interrompida) {
            // stopped before the database file was touched: nothing to put back
            r = ResultadoManutencao::Cancelado;
        } else if (!restaurada) {
            interacao.erro(QStringLiteral("Erro"), txt(MsgFalhaRestauracao));
            p.linha(QString());
            p.linha(QStringLiteral(" A restauração da Cópia de segurança falhou."));
            p.barra(0);
            // A local database is replaced only at the end, in one step: before that it
            // was never touched, and putting the copy back would only risk what is in it.
            if (servicos::alvoDe(CaminhoBanco).remoto || substituiu)
                devolverCopiaPreventiva();
            r = ResultadoManutencao::Falhou;
        } else if (recusado) {
            r = ResultadoManutencao::Recusado;
        }
    }
    passoManutencao(QStringLiteral("apagar-preventiva"));
    apagarCopiaPreventiva();
    return r;
}

// ------------------------------------------------------------------ repair

bool repararBanco(Interacao &interacao, Progresso &p, QStringList *orfasRemovidas)
{
    const QString pastaBackup = pastaPrograma() + QStringLiteral("/Backup");
    const QString reconstrucao = pastaBackup + QStringLiteral("/tempDB.gbk");
    QString novo;
    bool alteradoPorOutro = false;
    try {
        p.linha(QStringLiteral(" "));
        try {
            servicos::reparar(CaminhoBanco, servicos::ReparoCompleto | servicos::ReparoCorrigir | servicos::ReparoIgnorarChecksum);
        } catch (const banco::ErroBanco &e) {
            // mending reports what it found the same way the check does; that is no failure
            if (!servicos::ehAchadoDaValidacao(e.codigo()))
                throw;
        }
        servicos::reparar(CaminhoBanco, servicos::ReparoVarrer | servicos::ReparoIgnorarChecksum);

        // rows whose declaration (or other parent) the mend threw away would keep the
        // rebuilt file from activating its foreign keys: they go first, said per table
        const QMap<QString, qint64> orfas = removerLinhasOrfas(CaminhoBanco);
        if (!orfas.isEmpty()) {
            p.linha(QStringLiteral(" Removidas as linhas que pertenciam a registros perdidos no dano:"));
            for (auto i = orfas.cbegin(); i != orfas.cend(); ++i) {
                const QString l = QStringLiteral("   - Tabela %1: %2 linha(s) removida(s)").arg(i.key()).arg(i.value());
                p.linha(l);
                if (orfasRemovidas)
                    *orfasRemovidas << l.trimmed();
            }
        }

        p.linha(QStringLiteral(" Recuperando dados, esta operação pode levar alguns minutos, aguarde..."));
        p.linha(QStringLiteral(" "));
        p.linha(QStringLiteral("  - Realizando Cópia "));
        p.eventos();
        criarPastaPrivada(pastaBackup);
        removerSeExiste(reconstrucao);
        servicos::backup(CaminhoBanco, reconstrucao, servicos::BackupIgnorarChecksums | servicos::BackupIgnorarLimbo, false, {});
        somenteDono(reconstrucao);
        // the last time this repair touched the database file
        const banco::IdentidadeArquivo lido = banco::identidadeArquivo(CaminhoBanco);

        p.linha(QStringLiteral("  - Restaurando Cópia "));
        p.eventos();
        if (servicos::alvoDe(CaminhoBanco).remoto) {
            servicos::restaurar(reconstrucao, CaminhoBanco, servicos::RestauracaoSubstituir | servicos::RestauracaoCriar, false, {});
        } else {
            // rebuilt beside the database and put in its place in one step
            novo = QFileInfo(CaminhoBanco).absoluteDir().filePath(
                prefixoRestauracao() + QString::number(QRandomGenerator::global()->generate64(), 36));
            exigirPasso(QStringLiteral("reparo-restaurar"), novo);
            servicos::restaurar(reconstrucao, novo, servicos::RestauracaoCriar, false, {});
            copiarModoEGrupo(CaminhoBanco, novo);
            sincronizarNoDisco(novo);
            exigirPasso(QStringLiteral("reparo-substituir"), CaminhoBanco);
            if (banco::identidadeArquivo(CaminhoBanco) != lido) {
                alteradoPorOutro = true;
                exigirNaoAlterado(CaminhoBanco, lido);
            }
            QString erro;
            if (!substituirArquivo(novo, CaminhoBanco, &erro))
                throw arquivo_copia::ErroArquivo(erro);
            novo.clear();
        }

        p.linha(QString());
        p.linha(QStringLiteral(" Validando os dados restaurados"));
        p.linha(QStringLiteral(" "));
        p.linha(QStringLiteral(" Banco de Dados recuperado com sucesso."));
        removerSeExiste(reconstrucao);
        return true;
    } catch (const std::exception &) {
        interacao.erro(QStringLiteral("Erro"), txt(MsgFalhaReparo));
        p.linha(QString());
        p.linha(QStringLiteral(" A recuperação do Banco de dados falhou."));
        removerSeExiste(reconstrucao);
        removerSeExiste(novo);
        // what another program wrote into the mended file is not thrown away; the copy
        // from before the repair is kept for the user
        if (alteradoPorOutro) {
            const QString guarda = CaminhoBanco + QStringLiteral(".antes-do-reparo-")
                                   + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
            QString erro;
            p.linha(substituirArquivo(arquivoPreventivo(), guarda, &erro)
                        ? QStringLiteral(" O Banco de Dados foi alterado por outro programa durante a correção e continua "
                                         "em uso; o de antes da correção foi guardado em ")
                              + guarda
                        : QStringLiteral(" Não foi possível guardar o Banco de Dados de antes da correção: ") + erro);
        } else
            devolverCopiaPreventiva();
        return false;
    }
}

ResultadoManutencao executarCorrigir(TDMKEMST &dm, Interacao &interacao, Progresso &p)
{
    if (discoCheio(interacao, p))
        return ResultadoManutencao::Falhou;
    if (bancoEmUsoPorOutros(dm, interacao, nullptr)) {
        p.linha(QStringLiteral(" O Banco de Dados está em uso por outro programa ou computador."));
        p.linha(QStringLiteral(" Operação cancelada."));
        return ResultadoManutencao::EmUso;
    }
    ProgressoCopia pc(p, ProgressoCopia::Copia);
    TravaManutencao trava;
    banco::UsoExclusivo uso;
    if (const auto fim = tomarBancoParaSubstituir(trava, uso, dm, interacao, p, pc, [&](const QString &l) { p.linha(l); },
                                                  QStringLiteral(" Preparando o Banco de Dados para verificação"),
                                                  QStringLiteral("Correção")))
        return *fim;
    p.linha(QStringLiteral(" "));
    p.linha(QStringLiteral(" Analisando Banco de Dados"));

    ResultadoManutencao r = ResultadoManutencao::Concluido;
    try {
        bool reparar = !VerificarBanco();
        if (!reparar) {
            reparar = interacao.pergunta(QStringLiteral("Pergunta"), txt(MsgForcarReparo));
            if (!reparar) {
                for (const char16_t *l : {u" Cancelando operação...", u" Nenhum erro encontrado no Banco de Dados.", u" ",
                                          u" Operação concluída."})
                    p.linha(txt(l));
                r = ResultadoManutencao::Cancelado;
            }
        }
        if (reparar) {
            const bool local = !servicos::alvoDe(CaminhoBanco).remoto;
            const QMap<QString, qint64> antes = local ? contarLinhasPorTabela(CaminhoBanco) : QMap<QString, qint64>();
            QStringList orfas;
            if (!repararBanco(interacao, p, &orfas)) {
                r = ResultadoManutencao::Falhou;
            } else if (local) {
                // rows that could be read before and are gone now: the copy from before
                // the repair is kept, and the user is told what each table lost
                const QStringList perdas = diferencasDeLinhas(antes, contarLinhasPorTabela(CaminhoBanco));
                if (!perdas.isEmpty()) {
                    const QString guarda = CaminhoBanco + QStringLiteral(".antes-do-reparo-")
                                           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
                    QString erro;
                    const bool guardou = substituirArquivo(arquivoPreventivo(), guarda, &erro);
                    p.linha(QStringLiteral(" "));
                    p.linha(QStringLiteral(" Atenção: o reparo mudou o número de linhas de tabelas:"));
                    for (const QString &l : perdas)
                        p.linha(l);
                    p.linha(guardou ? QStringLiteral(" O Banco de Dados de antes do reparo foi guardado em ") + guarda
                                    : QStringLiteral(" Não foi possível guardar o Banco de Dados de antes do reparo: ") + erro);
                    QStringList texto{QStringLiteral("O Banco de Dados foi recuperado, mas o reparo mudou o número de "
                                                     "linhas destas tabelas:"),
                                      QString()};
                    for (const QString &l : perdas)
                        texto << l.trimmed();
                    if (!orfas.isEmpty()) {
                        texto << QString()
                              << QStringLiteral("Foram removidas as linhas que pertenciam a registros perdidos no dano "
                                                "(anexos, vencimentos e inconsistências de declarações que não puderam "
                                                "ser lidas):");
                        texto << orfas;
                    }
                    texto << QString();
                    texto << (guardou ? QStringLiteral("O Banco de Dados de antes do reparo foi guardado em %1.").arg(guarda)
                                      : QStringLiteral("Atenção: não foi possível guardar o Banco de Dados de antes do "
                                                       "reparo (%1); ele continua em %2.")
                                            .arg(erro, arquivoPreventivo()));
                    interacao.aviso(QStringLiteral("Atenção"), texto.join(u'\r'));
                    if (!guardou)
                        return r; // the preventive copy stays where it is
                }
            }
        }
    } catch (...) {
        // the check itself failed: nothing was changed, the copy is not needed
        apagarCopiaPreventiva();
        throw;
    }
    apagarCopiaPreventiva();
    return r;
}

ResultadoManutencao executarCorrigirCopia(const QString &arquivoEscolhido, TDMKEMST &dm, Interacao &interacao,
                                          Progresso &progresso)
{
    const QString arquivo = arquivoEscolhido.trimmed();
    ProgressoCopia p(progresso, ProgressoCopia::Copia);
    const auto comentario = arquivo_copia::lerComentario(arquivo);
    if (!comentario || !comentarioCopiaDanificadaValido(*comentario)) {
        p.linha(QStringLiteral(" O arquivo não é a cópia de um Banco de Dados danificado feita pela KEM-ST 3."));
        p.linha(QStringLiteral(" Nada foi alterado."));
        interacao.aviso(QStringLiteral("Aviso"),
                        QStringLiteral("O arquivo %1 não é a cópia de um Banco de Dados danificado feita pela KEM-ST 3.\r"
                                       "Nada foi alterado.")
                            .arg(arquivo));
        return ResultadoManutencao::Recusado;
    }
    if (CaminhoBanco.isEmpty() || servicos::alvoDe(CaminhoBanco).remoto) {
        interacao.aviso(QStringLiteral("Aviso"),
                        QStringLiteral("A cópia de um Banco de Dados danificado só pode ser corrigida "
                                       "no computador em que fica o Banco de Dados.\rNada foi alterado."));
        return ResultadoManutencao::Cancelado;
    }
    if (bancoEmUsoPorOutros(dm, interacao, &p))
        return ResultadoManutencao::EmUso;
    TravaManutencao trava;
    banco::UsoExclusivo uso;
    if (const auto fim = tomarBancoParaSubstituir(trava, uso, dm, interacao, progresso, p,
                                                  [&](const QString &l) { p.linha(l); },
                                                  QStringLiteral(" Preparando o Banco de Dados para a correção"),
                                                  QStringLiteral("Correção")))
        return *fim;
    const banco::IdentidadeArquivo lido = banco::identidadeArquivo(CaminhoBanco);

    // the damaged file takes the database's place in one step, like a restored one
    QString novo;
    try {
        p.linha(QStringLiteral(" Descompactando o arquivo de origem, aguarde..."));
        const auto trabalho = pastaDeTrabalho();
        exigirPasso(QStringLiteral("extrair"), trabalho->path());
        const QStringList arquivos = arquivo_copia::extrair(arquivo, trabalho->path());
        if (arquivos.isEmpty())
            throw arquivo_copia::ErroArquivo(QStringLiteral("O arquivo compactado não contém a cópia do banco de dados."));
        novo = QFileInfo(CaminhoBanco)
                   .absoluteDir()
                   .filePath(prefixoRestauracao() + QString::number(QRandomGenerator::global()->generate64(), 36));
        QString erro;
        if (!copiarSubstituindo(arquivos.last(), novo, QStringLiteral("restaurar-servidor"), &erro))
            throw arquivo_copia::ErroArquivo(erro);
        if (QFileInfo::exists(CaminhoBanco)) {
            copiarModoEGrupo(CaminhoBanco, novo);
            exigirNaoAlterado(CaminhoBanco, lido);
        }
        exigirPasso(QStringLiteral("substituir-banco"), CaminhoBanco);
        if (!substituirArquivo(novo, CaminhoBanco, &erro))
            throw arquivo_copia::ErroArquivo(erro);
        novo.clear();
    } catch (const std::exception &e) {
        removerSeExiste(novo);
        p.linha(QString());
        p.linha(QStringLiteral(" A cópia do Banco de Dados danificado não pôde tomar o lugar do Banco de Dados. Erro: ")
                + textoDoErro(e));
        p.linha(QStringLiteral(" O Banco de Dados em uso não foi alterado."));
        interacao.erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível corrigir a cópia do Banco de Dados danificado:\r")
                                                   + textoDoErro(e)
                                                   + QStringLiteral("\r\rO Banco de Dados em uso não foi alterado."));
        apagarCopiaPreventiva();
        return ResultadoManutencao::Falhou;
    }

    p.linha(QStringLiteral(" "));
    p.linha(QStringLiteral(" Corrigindo a cópia do Banco de Dados danificado"));
    const QMap<QString, qint64> antes = contarLinhasPorTabela(CaminhoBanco);
    if (!repararBanco(interacao, progresso)) {
        apagarCopiaPreventiva(); // already back in the database's place
        return ResultadoManutencao::Falhou;
    }
    const QStringList perdas = diferencasDeLinhas(antes, contarLinhasPorTabela(CaminhoBanco));
    if (!perdas.isEmpty()) {
        p.linha(QStringLiteral(" "));
        p.linha(QStringLiteral(" Atenção: o reparo mudou o número de linhas de tabelas:"));
        for (const QString &l : perdas)
            p.linha(l);
        p.linha(QStringLiteral(" A cópia danificada, como estava, continua em ") + arquivo);
    }
    apagarCopiaPreventiva();
    dm.avisarListas(ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);
    return ResultadoManutencao::Concluido;
}

// ------------------------------------------------------------------ copy on exit

bool copiaDeSaidaAtiva()
{
    if (LerConfig(QStringLiteral("Backup"), QStringLiteral("Ativo"), QStringLiteral("Sim")) == u"Nao")
        return false;
    return LerConfig(QStringLiteral("Rede"), QStringLiteral("Conexao"), QStringLiteral("Local")) != u"Remota";
}

int quantidadeCopiasSaida()
{
    bool ok = false;
    const int q = LerConfig(QStringLiteral("Backup"), QStringLiteral("Quantidade"), QStringLiteral("1")).trimmed().toInt(&ok);
    // a value edited by hand into something below 1 or not a number keeps one copy
    return ok && q >= 1 ? q : 1;
}

QString pastaCopiasSaida()
{
    QString pasta = LerPasta(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pastaPrograma() + QStringLiteral("/Backup/"));
    if (pasta.isEmpty())
        pasta = pastaPrograma() + QStringLiteral("/Backup/");
    if (!pasta.endsWith(u'/') && !pasta.endsWith(u'\\'))
        pasta += u'/';
    return pasta;
}

QString nomeCopiaSaida(const QString &pasta, const QDateTime &agora)
{
    QString p = pasta;
    if (!p.endsWith(u'/') && !p.endsWith(u'\\'))
        p += u'/';
    return p + QStringLiteral("bkKEMST") + CarimboDataHora(agora) + QStringLiteral(".zip");
}

void removerCopiasAntigas(const QString &pasta, int quantidade)
{
    const int q = std::max(1, quantidade);
    for (;;) {
        // every zip file there, whatever its name and the letter case of its extension
        QFileInfoList todos;
        for (const QFileInfo &f : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            if (f.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0)
                todos << f;
        const qsizetype n = todos.size();
        if (n == 0)
            return;
        qsizetype velho = 0;
        for (qsizetype k = 1; k < n; ++k)
            if (todos[k].lastModified() < todos[velho].lastModified())
                velho = k;
        if (n >= q && !QFile::remove(todos[velho].absoluteFilePath()))
            return;   // a file that cannot be deleted would keep the count forever
        if (n <= q)
            return;
    }
}

namespace {

// After the new copy exists: the oldest other zip files go until the folder holds at
// most quantidade, the new one included.
void manterCopiasSaida(const QString &pasta, int quantidade, const QString &nova)
{
    const int q = std::max(1, quantidade);
    for (;;) {
        QFileInfoList outras;
        for (const QFileInfo &f : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
            if (f.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) == 0 && !mesmoArquivo(f.absoluteFilePath(), nova))
                outras << f;
        if (outras.size() + 1 <= q)
            return;
        qsizetype velho = 0;
        for (qsizetype k = 1; k < outras.size(); ++k)
            if (outras[k].lastModified() < outras[velho].lastModified())
                velho = k;
        if (!QFile::remove(outras[velho].absoluteFilePath()))
            return;   // a file that cannot be deleted would keep the count forever
    }
}

} // namespace

ResultadoManutencao CopiaDeSaida(TDMKEMST &dm, Interacao &interacao, Progresso &janela, Progresso *dialogo,
                                 const QDateTime &agora)
{
    if (!copiaDeSaidaAtiva())
        return ResultadoManutencao::Cancelado;
    const int q = quantidadeCopiasSaida();
    const QString pasta = pastaCopiasSaida();
    criarPastaPrivada(pasta);

    // The database is checked and the new copy made first; old copies go only once the
    // new one exists, so a damaged database never costs the last good copy.
    ProgressoNulo nulo;
    ProgressoCopia p(dialogo ? *dialogo : nulo, ProgressoCopia::Copia, &janela);
    const QString nova = nomeCopiaSaida(pasta, agora);
    try {
        prepararBanco(dm);
        TravaManutencao trava;
        if (!trava.obter())
            throw arquivo_copia::ErroArquivo(QStringLiteral("Outra operação de manutenção está em andamento."));
        if (!VerificarBanco()) {
            // the file as it is, beside the good copies (none of which goes)
            const QString danificada = nova.chopped(4) + QStringLiteral("-danificado.zip");
            const bool guardou = GerarCopiaDanificada(danificada, p);
            interacao.mensagem(QString(),
                               txt(MsgCorrompidoSaida)
                                   + (guardou ? QStringLiteral("\r\rFoi guardada uma cópia do arquivo do Banco de Dados como "
                                                               "ele está, que só pode ser restaurada pela correção:\r")
                                                    + danificada
                                              : QString()),
                               Icone::Erro);
            return ResultadoManutencao::Corrompido;
        }
        p.barraSaida(18);
        if (!GerarCopia(nova, p)) {
            interacao.mensagem(QString(), txt(MsgFalhaSaida), Icone::Erro);
            return ResultadoManutencao::Falhou;
        }
    } catch (const std::exception &) {
        interacao.mensagem(QString(), txt(MsgFechamentoSaida), Icone::Erro);
        return ResultadoManutencao::Falhou;
    }
    manterCopiasSaida(pasta, q, nova);
    return ResultadoManutencao::Concluido;
}

ResultadoManutencao executarVerificar(TDMKEMST &dm, Interacao &interacao)
{
    if (bancoEmUsoPorOutros(dm, interacao, nullptr))
        return ResultadoManutencao::EmUso;
    prepararBanco(dm);
    try {
        return VerificarBanco() ? ResultadoManutencao::Concluido : ResultadoManutencao::Corrompido;
    } catch (const banco::ErroBanco &e) {
        // attached by another program between the look and the check
        if (e.texto().contains(QStringLiteral("in use"), Qt::CaseInsensitive)
            || e.texto().contains(QStringLiteral("lock"), Qt::CaseInsensitive)) {
            interacao.aviso(QStringLiteral("Atenção"), QStringLiteral("O Banco de Dados está sendo usado por outro programa "
                                                                      "ou computador.\rFeche a KEM-ST nos outros computadores "
                                                                      "e os demais programas que usam o Banco de Dados e "
                                                                      "tente novamente."));
            return ResultadoManutencao::EmUso;
        }
        throw;
    }
}

// ------------------------------------------------------------------ a lost database

QString copiaMaisRecente()
{
    QFileInfo melhor;
    for (const QFileInfo &f : QDir(pastaCopiasSaida()).entryInfoList(QDir::Files, QDir::Time)) {
        if (f.suffix().compare(QStringLiteral("zip"), Qt::CaseInsensitive) != 0)
            continue;
        const auto c = arquivo_copia::lerComentario(f.absoluteFilePath());
        if (!c || !comentarioValido(*c))
            continue;
        if (!melhor.exists() || f.lastModified() > melhor.lastModified())
            melhor = f;
    }
    return melhor.exists() ? melhor.absoluteFilePath() : QString();
}

bool oferecerCopiaParaBancoAusente(TDMKEMST &dm, Interacao &interacao, Progresso &progresso)
{
    if (CaminhoBanco.isEmpty() || servicos::alvoDe(CaminhoBanco).remoto || QFileInfo::exists(CaminhoBanco))
        return false;
    const QString texto = QStringLiteral("O arquivo do Banco de Dados não foi encontrado:\r%1\r\rEle pode ter sido movido, "
                                         "renomeado ou apagado. O sistema não cria um Banco de Dados vazio em seu lugar.")
                              .arg(CaminhoBanco);
    const QString copia = copiaMaisRecente();
    if (copia.isEmpty()) {
        interacao.aviso(QStringLiteral("Atenção"),
                        texto + QStringLiteral("\r\rDevolva o arquivo ao seu lugar ou restaure uma Cópia de Segurança "
                                               "(kemst restaurar ARQUIVO.zip)."));
        return false;
    }
    const QString pergunta = texto
                             + QStringLiteral("\r\rA Cópia de Segurança mais recente é:\r%1 (%2)\r\rDeseja restaurá-la agora?")
                                   .arg(copia, QFileInfo(copia).lastModified().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    if (!interacao.pergunta(QStringLiteral("Atenção"), pergunta, Icone::Aviso))
        return false;
    return executarRestaurar(copia, dm, interacao, progresso) == ResultadoManutencao::Concluido;
}

} // namespace kemst
