#include "storage/protecao_manutencao.h"

#include "storage/abertura_banco.h"
#include "platform/arquivos_seguros.h"
#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "storage/dmkemst.h"
#include "storage/firebird.h"
#include "storage/servicos_banco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <algorithm>

namespace kemst {

namespace {

bool bancoLocal() { return !CaminhoBanco.isEmpty() && !servicos::alvoDe(CaminhoBanco).remoto; }

QString carimbo() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")); }

QString dataHora(const QDateTime &d) { return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

// A name beside the database that nothing else uses, for a file kept for the user.
QString nomeGuardado(const QString &marca)
{
    QString nome = CaminhoBanco + u'.' + marca + u'-' + carimbo();
    for (int k = 2; QFileInfo::exists(nome); ++k)
        nome = CaminhoBanco + u'.' + marca + u'-' + carimbo() + u'-' + QString::number(k);
    return nome;
}

const char *const TabelasDoSistema[] = {"ESTADOS", "MSGERROS", "CONTRIBUINTE", "DECLARANTE", "KEMST", "ANEXO1",
                                        "ANEXO2", "ANEXO3", "ANEXOEC87", "VENCIMENTOS", "KEMSTERROS"};

} // namespace

GanchoPassoManutencao &ganchoPassoManutencao()
{
    static GanchoPassoManutencao g;
    return g;
}

bool passoManutencao(const QString &passo)
{
    const auto &g = ganchoPassoManutencao();
    return !g || g(passo);
}

// ------------------------------------------------------------------ maintenance lock

QString arquivoTravaManutencao() { return CaminhoBanco + QStringLiteral(".manutencao.lock"); }

TravaManutencao::TravaManutencao() = default;
TravaManutencao::~TravaManutencao()
{
    if (trava_ && obtida_)
        trava_->unlock();
}

bool TravaManutencao::obter()
{
    if (!bancoLocal())
        return obtida_ = true;
    if (!trava_) {
        trava_ = std::make_unique<QLockFile>(arquivoTravaManutencao());
        trava_->setStaleLockTime(0); // only a dead owner frees it
    }
    obtida_ = trava_->tryLock(0);
    if (obtida_)
        QFile(arquivoTravaManutencao()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    return obtida_;
}

// ------------------------------------------------------------------ left-overs

QString prefixoRestauracao() { return QFileInfo(CaminhoBanco).fileName() + QStringLiteral(".restaurando-"); }

QVector<RestoManutencao> restosManutencao()
{
    QVector<RestoManutencao> r;
    if (!bancoLocal())
        return r;
    const QFileInfo old(CaminhoBanco + QStringLiteral(".old"));
    if (old.isFile())
        r.push_back({RestoManutencao::CopiaPreventiva, old.absoluteFilePath(), old.lastModified()});
    const QDir pasta = QFileInfo(CaminhoBanco).absoluteDir();
    for (const QFileInfo &f : pasta.entryInfoList({prefixoRestauracao() + u'*'}, QDir::Files | QDir::Hidden, QDir::Name))
        r.push_back({RestoManutencao::RestauracaoIncompleta, f.absoluteFilePath(), f.lastModified()});
    return r;
}

bool tratarRestosManutencao(Interacao &interacao, Progresso *progresso, bool travaObtida)
{
    if (!bancoLocal())
        return true;
    // the files of a maintenance still running in another program are not left-overs
    TravaManutencao trava;
    if (!travaObtida && !trava.obter())
        return true;
    bool continuar = true;
    const QVector<RestoManutencao> restos = restosManutencao();
    const bool haviaCopia = std::any_of(restos.begin(), restos.end(), [](const RestoManutencao &r) {
        return r.tipo == RestoManutencao::CopiaPreventiva;
    });
    for (const RestoManutencao &resto : restos) {
        if (resto.tipo == RestoManutencao::RestauracaoIncompleta) {
            QFile::remove(resto.arquivo);
            const QString texto =
                QStringLiteral("Foi encontrado o arquivo de uma restauração de Cópia de Segurança que não terminou:\r%1 (%2).\r\r"
                               "Ele nunca chegou a ser o Banco de Dados e foi apagado. O Banco de Dados em uso não foi "
                               "alterado por aquela restauração.")
                    .arg(resto.arquivo, dataHora(resto.quando));
            if (progresso)
                progresso->linha(QStringLiteral(" Apagado o arquivo de uma restauração que não terminou: ") + resto.arquivo);
            interacao.informacao(QStringLiteral("Informação"), texto);
            continue;
        }
        // a preventive copy: the work that made it did not reach its end
        const bool temBanco = QFileInfo(CaminhoBanco).isFile();
        if (!temBanco) {
            QString erro;
            const bool ok = substituirArquivo(resto.arquivo, CaminhoBanco, &erro);
            interacao.aviso(QStringLiteral("Atenção"),
                            ok ? QStringLiteral("O arquivo do Banco de Dados (%1) não existia, mas havia a cópia preventiva "
                                                "feita por uma operação de manutenção que não terminou (%2).\r\rA cópia "
                                                "preventiva voltou a ser o Banco de Dados.")
                                     .arg(CaminhoBanco, dataHora(resto.quando))
                               : QStringLiteral("O arquivo do Banco de Dados (%1) não existe e a cópia preventiva %2 não "
                                                "pôde tomar o seu lugar: %3")
                                     .arg(CaminhoBanco, resto.arquivo, erro));
            continuar = false;
            continue;
        }
        const QString guardaCopia = nomeGuardado(QStringLiteral("preventiva"));
        const QString guardaAtual = nomeGuardado(QStringLiteral("substituido"));
        QString erro;
        if (respostasEmLote()) {
            // nobody to choose: the database in use goes on, the copy is kept aside
            if (substituirArquivo(resto.arquivo, guardaCopia, &erro)) {
                if (progresso)
                    progresso->linha(QStringLiteral(" Cópia preventiva anterior guardada em ") + guardaCopia);
                interacao.aviso(QStringLiteral("Atenção"),
                                QStringLiteral("Foi encontrada uma cópia preventiva do Banco de Dados, feita em %1 por uma "
                                               "operação de manutenção ou importação que não terminou.\r\rO Banco de Dados "
                                               "em uso continua, sem alteração; a cópia preventiva foi guardada em %2.")
                                    .arg(dataHora(resto.quando), guardaCopia));
            } else {
                interacao.erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível guardar a cópia preventiva: ") + erro);
                continuar = false;
            }
            continue;
        }
        const QString pergunta =
            QStringLiteral("Foi encontrada uma cópia preventiva do Banco de Dados, feita em %1 por uma operação de "
                           "manutenção (cópia de segurança, restauração, correção ou importação de dados da KEM-ST v2) que "
                           "não terminou: o programa foi "
                           "fechado ou o computador desligado no meio dela.\r\r"
                           "O Banco de Dados em uso pode não ter o conteúdo esperado.\r\r"
                           "Deseja voltar ao Banco de Dados da cópia preventiva?\r\r"
                           "Sim: o Banco de Dados em uso é guardado em %2 e a cópia preventiva volta a ser o Banco de Dados.\r"
                           "Não: o Banco de Dados em uso continua e a cópia preventiva é guardada em %3.")
                .arg(dataHora(resto.quando), guardaAtual, guardaCopia);
        // the copy is older than whatever was written since: keeping the database in use
        // is the answer preselected
        if (interacao.perguntaNao(QStringLiteral("Atenção"), pergunta, Icone::Aviso)) {
            // the copy keeps the mode, owner and group of the database it replaces
            copiarModoEGrupo(CaminhoBanco, resto.arquivo);
            // the database in use is kept first; only then the copy takes its place
            if (!substituirArquivo(CaminhoBanco, guardaAtual, &erro)) {
                interacao.erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível guardar o Banco de Dados em uso: ") + erro
                                                           + QStringLiteral("\rNada foi alterado."));
                continuar = false;
                continue;
            }
            if (!substituirArquivo(resto.arquivo, CaminhoBanco, &erro)) {
                substituirArquivo(guardaAtual, CaminhoBanco);
                interacao.erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível voltar à cópia preventiva: ") + erro
                                                           + QStringLiteral("\rNada foi alterado."));
                continuar = false;
                continue;
            }
            if (progresso)
                progresso->linha(QStringLiteral(" A cópia preventiva voltou a ser o Banco de Dados."));
            interacao.informacao(QStringLiteral("Informação"),
                                 QStringLiteral("A cópia preventiva voltou a ser o Banco de Dados.\rO Banco de Dados que "
                                                "estava em uso foi guardado em %1.")
                                     .arg(guardaAtual));
            continuar = false;
        } else if (substituirArquivo(resto.arquivo, guardaCopia, &erro)) {
            if (progresso)
                progresso->linha(QStringLiteral(" Cópia preventiva anterior guardada em ") + guardaCopia);
            interacao.informacao(QStringLiteral("Informação"),
                                 QStringLiteral("A cópia preventiva foi guardada em %1.").arg(guardaCopia));
        } else {
            interacao.erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível guardar a cópia preventiva: ") + erro);
            continuar = false;
        }
    }
    // An import of version-2 data turns forced writes off while it runs; whichever file is
    // the database after a stop in the middle gets them back.
    if (haviaCopia && QFileInfo(CaminhoBanco).isFile()) {
        try {
            servicos::gravacaoForcada(CaminhoBanco, true);
        } catch (const std::exception &e) {
            interacao.erro(QStringLiteral("Erro"), QStringLiteral("Não foi possível religar a gravação forçada do Banco de Dados: ")
                                                       + QString::fromUtf8(e.what()));
        }
    }
    return continuar;
}

// ------------------------------------------------------------------ row counts

QMap<QString, qint64> contarLinhasPorTabela(const QString &caminho)
{
    QMap<QString, qint64> r;
    for (const char *t : TabelasDoSistema)
        r.insert(QString::fromLatin1(t), -1);
    banco::Conexao con;
    banco::ParametrosConexao p;
    p.banco = caminho;
    p.senha = senhaBanco();
    try {
        con.conectar(p);
    } catch (const std::exception &) {
        return r;
    }
    for (const char *t : TabelasDoSistema) {
        try {
            // table names come from the fixed list above, never from input
            const auto l = con.consultarUm(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t));
            r[QString::fromLatin1(t)] = l ? l->inteiro(0) : 0;
        } catch (const std::exception &) {
        }
        try {
            con.rollback();
        } catch (const std::exception &) {
        }
    }
    try {
        con.desconectar();
    } catch (const std::exception &) {
    }
    return r;
}

QStringList diferencasDeLinhas(const QMap<QString, qint64> &antes, const QMap<QString, qint64> &depois)
{
    QStringList r;
    for (auto i = antes.cbegin(); i != antes.cend(); ++i) {
        const qint64 a = i.value();
        const qint64 d = depois.value(i.key(), -1);
        if (a == d)
            continue;
        const QString textoAntes = a < 0 ? QStringLiteral("ilegível antes do reparo") : QStringLiteral("%1 linha(s) antes do reparo").arg(a);
        const QString textoDepois = d < 0 ? QStringLiteral("ilegível depois") : QStringLiteral("%1 depois").arg(d);
        QString linha = QStringLiteral("   - Tabela %1: %2, %3").arg(i.key(), textoAntes, textoDepois);
        if (a >= 0 && d >= 0 && d < a)
            linha += QStringLiteral(" (%1 perdida(s))").arg(a - d);
        r << linha;
    }
    return r;
}

// ------------------------------------------------------------------ findings of the validation

namespace {
// "Number of database page warnings" (pages that belong to nothing)
constexpr qint64 CodigoPaginasSoltas = 335741057;
// "Number of pointer page warnings", when the engine cannot word it
constexpr qint64 CodigoAvisoEscritorInterrompido = 335741055;
} // namespace

bool achadosSaoDano(const QString &texto)
{
    // Only the warnings a killed writer leaves are harmless: pages that belong to nothing
    // (orphans: taken and never linked), a pointer page whose slot marks disagree with
    // its data page, and index pages (an index is rebuilt from the rows by every restore).
    // Every error, and every warning about records, blobs, data or transaction pages, is
    // damage here; achadosSoAvisos tells whether a mend of a copy may still clear them.
    static const QRegularExpression contagem(QStringLiteral("Number of ([^\\n:]*?)\\s*(errors|warnings)\\s*:\\s*(\\d+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    bool algumaContagem = false;
    for (auto m = contagem.globalMatch(texto); m.hasNext();) {
        const auto c = m.next();
        algumaContagem = true;
        if (c.captured(3).toLongLong() == 0)
            continue;
        const bool aviso = c.captured(2).compare(QStringLiteral("warnings"), Qt::CaseInsensitive) == 0;
        const QString tipo = c.captured(1).trimmed();
        const bool paginaSolta = tipo.compare(QStringLiteral("database page"), Qt::CaseInsensitive) == 0
                                 || tipo.compare(QStringLiteral("pointer page"), Qt::CaseInsensitive) == 0
                                 || tipo.compare(QStringLiteral("index page"), Qt::CaseInsensitive) == 0;
        if (!(aviso && paginaSolta))
            return true;
    }
    // counts the engine could not word, by their code: the same two are harmless
    static const QRegularExpression porCodigo(QStringLiteral("código (\\d+)\\s*:\\s*(\\d+)"));
    for (auto m = porCodigo.globalMatch(texto); m.hasNext();) {
        const auto c = m.next();
        algumaContagem = true;
        const qint64 codigo = c.captured(1).toLongLong();
        if (c.captured(2).toLongLong() > 0 && codigo != CodigoPaginasSoltas && codigo != CodigoAvisoEscritorInterrompido)
            return true;
    }
    // a summary without counts, or another kind of report, is taken as damage
    return !algumaContagem;
}

bool achadosSoAvisos(const QString &texto)
{
    static const QRegularExpression contagem(QStringLiteral("Number of ([^\\n:]*?)\\s*(errors|warnings)\\s*:\\s*(\\d+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    bool algumAviso = false;
    for (auto m = contagem.globalMatch(texto); m.hasNext();) {
        const auto c = m.next();
        if (c.captured(3).toLongLong() == 0)
            continue;
        if (c.captured(2).compare(QStringLiteral("warnings"), Qt::CaseInsensitive) != 0)
            return false;
        algumAviso = true;
    }
    // counts by code do not say whether they are errors: only the harmless ones pass
    static const QRegularExpression porCodigo(QStringLiteral("código (\\d+)\\s*:\\s*(\\d+)"));
    for (auto m = porCodigo.globalMatch(texto); m.hasNext();) {
        const auto c = m.next();
        const qint64 codigo = c.captured(1).toLongLong();
        if (c.captured(2).toLongLong() > 0 && codigo != CodigoPaginasSoltas && codigo != CodigoAvisoEscritorInterrompido)
            return false;
    }
    return algumAviso;
}

} // namespace kemst
