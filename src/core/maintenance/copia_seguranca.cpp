#include "copia_seguranca.h"

#include "arquivo_copia.h"
#include "atualizar_banco.h"
#include "auxiliares.h"
#include "cifra.h"
#include "configuracoes.h"
#include "dmkemst.h"
#include "firebird.h"
#include "pastas.h"
#include "servicos_banco.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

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

// Copies a file over another one; the target is replaced only when the copy is complete.
bool copiarSubstituindo(const QString &origem, const QString &destino)
{
    const QString parcial = destino + QStringLiteral(".parcial");
    QFile::remove(parcial);
    if (!QFile::copy(origem, parcial))
        return false;
    QFile::remove(destino);
    if (!QFile::rename(parcial, destino)) {
        QFile::remove(parcial);
        return false;
    }
    return true;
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
    return copiarSubstituindo(CaminhoBanco, arquivoPreventivo());
}

void devolverCopiaPreventiva()
{
    const QString old = arquivoPreventivo();
    if (servicos::alvoDe(CaminhoBanco).remoto || !QFileInfo::exists(old))
        return;
    removerSeExiste(CaminhoBanco);
    QFile::rename(old, CaminhoBanco);
}

void apagarCopiaPreventiva()
{
    if (!servicos::alvoDe(CaminhoBanco).remoto)
        removerSeExiste(arquivoPreventivo());
}

// ------------------------------------------------------------------ integrity check

bool VerificarBanco()
{
    try {
        servicos::reparar(CaminhoBanco, servicos::ReparoValidar | servicos::ReparoCompleto | servicos::ReparoSomenteVerificar
                                            | servicos::ReparoIgnorarChecksum);
    } catch (const banco::ErroBanco &e) {
        // the validation raises what it found in the file as the error of the call
        if (servicos::ehAchadoDaValidacao(e.codigo()))
            return false;
        throw;
    }
    return true;
}

// ------------------------------------------------------------------ copy

bool GerarCopia(const QString &destino, ProgressoCopia &p)
{
    const QString temp = QDir::tempPath();
    const QString entrada = QDir(temp).filePath(nomeEntradaCopia(destino));
    const QString arquivo = QDir(temp).filePath(QFileInfo(destino).fileName());
    bool ok = false;
    try {
        removerSeExiste(entrada);   // the server does not write over an existing file
        servicos::backup(CaminhoBanco, entrada, 0, true, [&](const QString &l) {
            const QString t = traduzirLinhaBackup(l, CaminhoBanco, entrada);
            if (!t.isEmpty())
                p.linha(t);
        });
        p.linha(QString());
        p.linha(QStringLiteral(" Arquivo da Cópia de Segurança gerado com sucesso."));
        p.linha(QStringLiteral(" Compactando o arquivo, aguarde..."));
        p.barra(0);
        // the window repaints its list here before the archive work starts
        p.eventos();

        arquivo_copia::criar(arquivo, entrada, nomeEntradaCopia(destino), comentarioCopia());

        p.linha(QStringLiteral(" Copiando para o destino escolhido..."));
        if (!copiarSubstituindo(arquivo, destino))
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
    removerSeExiste(entrada);
    removerSeExiste(arquivo);
    return ok;
}

// ------------------------------------------------------------------ restore

bool RestaurarCopia(const QString &arquivo, TDMKEMST &dm, ProgressoCopia &p, bool *recusado)
{
    if (recusado)
        *recusado = false;
    p.linha(QStringLiteral(" Iniciando restauração da Cópia de Segurança."));
    p.linha(QStringLiteral(" Descompactando o arquivo de origem, aguarde..."));

    // A file that is not a zip archive is no copy of ours either.
    const auto comentario = arquivo_copia::lerComentario(arquivo);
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

    QStringList extraidos;
    bool ok = false;
    try {
        const QStringList arquivos = arquivo_copia::extrair(arquivo, QDir::tempPath(), &extraidos);
        if (arquivos.isEmpty())
            throw arquivo_copia::ErroArquivo(QStringLiteral("O arquivo compactado não contém a cópia do banco de dados."));
        const QString backup = arquivos.last();

        p.linha(QString());
        p.linha(QStringLiteral(" Iniciando transferência dos dados:"));
        prepararBanco(dm);

        servicos::restaurar(backup, CaminhoBanco, servicos::RestauracaoSubstituir | servicos::RestauracaoCriar, true,
                            [&](const QString &l) {
                                const QString t = traduzirLinhaRestauracao(l);
                                if (!t.isEmpty())
                                    p.linha(t);
                            });

        p.linha(QString());
        p.linha(QStringLiteral(" Verificando estrutura da Base de dados, aguarde..."));
        AtualizarBanco(dm);
        carregarEstados(dm.estados()); // the states of the restored database
        dm.commit();

        p.linha(QString());
        p.linha(QStringLiteral(" Cópia de Segurança restaurada com sucesso."));
        p.barra(100);
        dm.conectar();
        dm.avisarListas(ListaDeclarantes | ListaDeclaracoes | ListaContribuintes);
        ok = true;
    } catch (const std::exception &e) {
        try {
            prepararBanco(dm);
        } catch (...) {
        }
        p.linha(QString());
        p.linha(QStringLiteral(" A restauração Cópia de Segurança falhou. Erro: ") + textoDoErro(e));
        p.barra(0);
    }
    for (const QString &f : std::as_const(extraidos))
        removerSeExiste(f);
    return ok;
}

// ------------------------------------------------------------------ dialog defaults

QString nomeCopiaPadrao(const QDateTime &agora)
{
    const QString nome = QStringLiteral("bkKEMSTDB") + CarimboDataHora(agora) + QStringLiteral(".zip");
    const QString pasta = LerConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCS"), QStringLiteral("C:\\"));
    if (pasta.isEmpty())
        return QDir::current().filePath(nome);
    return QDir(pasta).filePath(nome);
}

QString pastaInicialRestauracao()
{
    const QString pasta = LerConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCS"), QStringLiteral("C:\\"));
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
    if (info.exists()
        && !interacao.pergunta(QStringLiteral("Aviso"),
                               QStringLiteral("Já existe uma cópia de segurança no mesmo local escolhido.    \rVocê deseja "
                                              "gravar por cima desta cópia?\r"),
                               Icone::Aviso))
        return ResultadoManutencao::Cancelado;

    ProgressoCopia p(progresso, ProgressoCopia::Copia);
    // the integrity check that comes first needs the database alone
    if (bancoEmUsoPorOutros(dm, interacao, &p))
        return ResultadoManutencao::EmUso;
    p.linha(QStringLiteral(" Preparando o Banco de Dados para a cópia"));
    prepararBanco(dm);

    p.linha(QStringLiteral(" Verificando integridade do Banco de Dados"));
    if (!VerificarBanco()) {
        for (const char16_t *l : {u" ", u" Atenção!", u" ", u" Foi detectado que o Banco de Dados está corrompido.",
                                  u" É necessário corrigir o Banco de dados antes de fazer o Backup.",
                                  u" No menu Ferramentas, escolha 'Corrigir Banco de Dados Corrompido'."})
            p.linha(txt(l));
        p.barra(0);
        return ResultadoManutencao::Corrompido;
    }

    p.linha(QStringLiteral(" Gerando cópia preventiva do Banco de Dados atual"));
    if (!fazerCopiaPreventiva())
        p.linha(QStringLiteral(" Não foi possível criar uma cópia preventiva"));
    p.linha(QStringLiteral(" "));

    const bool ok = GerarCopia(arquivo, p);
    if (!ok) {
        interacao.erro(QStringLiteral("Erro"), txt(MsgFalhaCopia));
        p.linha(QString());
        p.linha(QStringLiteral(" A Cópia de segurança falhou."));
        p.barra(0);
    }
    apagarCopiaPreventiva();
    return ok ? ResultadoManutencao::Concluido : ResultadoManutencao::Falhou;
}

// ------------------------------------------------------------------ "&Restaurar"

ResultadoManutencao executarRestaurar(const QString &arquivoEscolhido, TDMKEMST &dm, Interacao &interacao, Progresso &progresso)
{
    const QString arquivo = arquivoEscolhido.trimmed();
    ProgressoCopia p(progresso, ProgressoCopia::Restauracao);
    if (bancoEmUsoPorOutros(dm, interacao, &p))
        return ResultadoManutencao::EmUso;
    p.linha(QStringLiteral(" Preparando o Banco de Dados para a cópia"));
    prepararBanco(dm);

    p.linha(QStringLiteral(" Gerando cópia preventiva do Banco de Dados atual"));
    if (!fazerCopiaPreventiva())
        p.linha(QStringLiteral(" Não foi possível criar uma cópia preventiva"));
    p.linha(QStringLiteral(" "));

    ResultadoManutencao r = ResultadoManutencao::Concluido;
    if (arquivo.isEmpty() || !QDir(QFileInfo(arquivo).absolutePath()).exists()) {
        interacao.aviso(QStringLiteral("Aviso"),
                        QStringLiteral("A pasta escolhida não existe.\rEscolha outro caminho para restaurar a Cópia de Segurança."));
        r = ResultadoManutencao::Cancelado;
    } else {
        bool recusado = false;
        if (!RestaurarCopia(arquivo, dm, p, &recusado)) {
            interacao.erro(QStringLiteral("Erro"), txt(MsgFalhaRestauracao));
            p.linha(QString());
            p.linha(QStringLiteral(" A restauração da Cópia de segurança falhou."));
            p.barra(0);
            devolverCopiaPreventiva();
            r = ResultadoManutencao::Falhou;
        } else if (recusado) {
            r = ResultadoManutencao::Recusado;
        }
    }
    apagarCopiaPreventiva();
    return r;
}

// ------------------------------------------------------------------ repair

bool repararBanco(Interacao &interacao, Progresso &p)
{
    const QString pastaBackup = pastaPrograma() + QStringLiteral("/Backup");
    const QString reconstrucao = pastaBackup + QStringLiteral("/tempDB.gbk");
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

        p.linha(QStringLiteral(" Recuperando dados, esta operação pode levar alguns minutos, aguarde..."));
        p.linha(QStringLiteral(" "));
        p.linha(QStringLiteral("  - Realizando Cópia "));
        p.eventos();
        QDir().mkpath(pastaBackup);
        removerSeExiste(reconstrucao);
        servicos::backup(CaminhoBanco, reconstrucao, servicos::BackupIgnorarChecksums | servicos::BackupIgnorarLimbo, false, {});

        p.linha(QStringLiteral("  - Restaurando Cópia "));
        p.eventos();
        servicos::restaurar(reconstrucao, CaminhoBanco, servicos::RestauracaoSubstituir | servicos::RestauracaoCriar, false, {});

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
        devolverCopiaPreventiva();
        return false;
    }
}

ResultadoManutencao executarCorrigir(TDMKEMST &dm, Interacao &interacao, Progresso &p)
{
    if (bancoEmUsoPorOutros(dm, interacao, nullptr)) {
        p.linha(QStringLiteral(" O Banco de Dados está em uso por outro programa ou computador."));
        p.linha(QStringLiteral(" Operação cancelada."));
        return ResultadoManutencao::EmUso;
    }
    p.linha(QStringLiteral(" Preparando o Banco de Dados para verificação"));
    prepararBanco(dm);
    p.linha(QStringLiteral(" Gerando cópia preventiva do Banco de Dados atual"));
    if (!fazerCopiaPreventiva())
        p.linha(QStringLiteral(" Não foi possível criar uma cópia preventiva"));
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
        if (reparar && !repararBanco(interacao, p))
            r = ResultadoManutencao::Falhou;
    } catch (...) {
        // the check itself failed: nothing was changed, the copy is not needed
        apagarCopiaPreventiva();
        throw;
    }
    apagarCopiaPreventiva();
    return r;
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
    QString pasta = LerConfig(QStringLiteral("Backup"), QStringLiteral("CaminhoCP"), pastaPrograma() + QStringLiteral("/Backup/"));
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

ResultadoManutencao CopiaDeSaida(TDMKEMST &dm, Interacao &interacao, Progresso &janela, Progresso *dialogo,
                                 const QDateTime &agora)
{
    if (!copiaDeSaidaAtiva())
        return ResultadoManutencao::Cancelado;
    const int q = quantidadeCopiasSaida();
    const QString pasta = pastaCopiasSaida();
    QDir().mkpath(pasta);
    removerCopiasAntigas(pasta, q);

    ProgressoNulo nulo;
    ProgressoCopia p(dialogo ? *dialogo : nulo, ProgressoCopia::Copia, &janela);
    try {
        prepararBanco(dm);
        if (!VerificarBanco()) {
            interacao.mensagem(QString(), txt(MsgCorrompidoSaida), Icone::Erro);
            return ResultadoManutencao::Corrompido;
        }
        p.barraSaida(18);
        if (!GerarCopia(nomeCopiaSaida(pasta, agora), p)) {
            interacao.mensagem(QString(), txt(MsgFalhaSaida), Icone::Erro);
            return ResultadoManutencao::Falhou;
        }
    } catch (const std::exception &) {
        interacao.mensagem(QString(), txt(MsgFechamentoSaida), Icone::Erro);
        return ResultadoManutencao::Falhou;
    }
    return ResultadoManutencao::Concluido;
}

} // namespace kemst
