// Opens each declaration window on sample data and saves a picture of it into the folder
// given (run under a real or virtual display).
#include "gui/declaration/anexos_janelas.h"
#include "storage/auxiliares.h"
#include "storage/configuracoes.h"
#include "declaration/declaracao_atual.h"
#include "storage/dmkemst.h"
#include "gui/declaration/editor_declaracao.h"
#include "validation/inconsistencias.h"
#include "gui/comum/interacao_gui.h"
#include "gui/declaration/lista_declaracoes_janela.h"
#include "gui/declaration/vencimentos_janela.h"
#include "gui/validation/visualizador_erros.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kemst;

namespace {

void salvar(QWidget &w, const QString &pasta, const QString &nome)
{
    w.show();
    QTest::qWait(300);
    w.grab().save(pasta + u'/' + nome + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument, or the current directory when none is given. mkpath
    // creates it along with any missing parents, so a nested path such as "out/shots" needs no
    // preparation.
    const QString pasta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(pasta);
    const QString bin = QCoreApplication::applicationDirPath();
    // Home and lock directories are fresh temporary folders that are deleted when main returns.
    // Each run therefore starts from an empty configuration and a database copy of its own.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kemst-shots-XXXXXX"));
    QTemporaryDir trava(QDir::tempPath() + QStringLiteral("/kemst-lock-XXXXXX"));
    // These variables point the program at the database engine and plugins beside the test binary,
    // and at the temporary home. They are set before the data module below is created.
    qputenv("FIREBIRD", QFile::encodeName(bin + QStringLiteral("/firebird")));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(trava.path()));
    qputenv("KEMST_PLUGINS", QFile::encodeName(bin));
    qputenv("KEMST_HOME", QFile::encodeName(home.path()));
    qputenv("KEMST_WINDIR", QFile::encodeName(home.path()));
    // Settings in the native format for the user scope are redirected into the temporary home, so
    // anything a window stores during the run stays in that home.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    QDir().mkpath(home.path() + QStringLiteral("/Dados"));
    const QString destino = home.path() + QStringLiteral("/Dados/KEMST.fdb");
    // The packaged database is copied into the temporary Dados folder and made readable and
    // writable by the owner, so the program can write to the copy.
    QFile::copy(bin + QStringLiteral("/banco/KEMST.fdb"), destino);
    QFile(destino).setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    TDMKEMST dm;
    // The state table and the findings store are set up before any declaration or window below
    // uses them.
    carregarEstados(dm.estados());
    TCtrlInconsistencias store;
    definirCtrlInconsistencias(&store);
    Declarante d{52998224725, QStringLiteral("Maria Souza"), QStringLiteral("Contadora"), 19, 32101234, {}, {},
                 QStringLiteral("maria@empresa.com.br")};
    dm.declInsert(d);
    Contribuinte c;
    c.uffav = 35;
    c.cgcte = QStringLiteral("110042490114");
    c.cnpj = 11222333000181;
    c.nome = QStringLiteral("Comercial Andrade Ltda");
    c.endereco = QStringLiteral("Rua das Flores, 10 - Centro");
    c.municipio = QStringLiteral("Campinas");
    c.uf = 35;
    c.cep = 13010100;
    c.dddFone = 19;
    c.nroFone = 32345678;
    dm.contInsert(c);
    // Five periods, from 11/2016 to 03/2017, span two years so the list shows several year and
    // month groups. January is consistent and marked generated on 05/02/2017. February is a
    // rectification. The other three are inconsistent, so the list shows each status.
    for (auto [mes, ano] : {std::pair{3, 2017}, {2, 2017}, {1, 2017}, {12, 2016}, {11, 2016}}) {
        Declaracao k;
        k.chave = {35, c.cgcte, mes, ano};
        k.data = QStringLiteral("10042017");
        k.cpfDeclarante = d.cpf;
        k.cnpjContribuinte = c.cnpj;
        k.retido = Dinheiro::deReais(1250);
        k.inconsistente = mes == 1 ? QStringLiteral("N") : QStringLiteral("S");
        k.retificacao = mes == 2 ? QStringLiteral("S") : QStringLiteral("N");
        dm.kemstInsert(k);
        if (mes == 1)
            dm.updateGeradas(k.chave, QStringLiteral("05022017"));
    }
    const ChaveDeclaracao chave{35, c.cgcte, 3, 2017};
    dm.anxInsert(1, LinhaAnexo12{chave, QStringLiteral("000000123"), QStringLiteral("1"), QStringLiteral("123456785016"),
                                 QStringLiteral("15022017"), Dinheiro::deCentavos(123456)});
    dm.anxInsert(1, LinhaAnexo12{chave, QStringLiteral("000000124"), QStringLiteral("1"), QStringLiteral("123456785016"),
                                 QStringLiteral("16022017"), Dinheiro::deCentavos(50000)});
    dm.vencInsert(Vencimento{chave, QStringLiteral("10042017"), Dinheiro::deReais(1000), Dinheiro::deReais(20)});
    dm.errosInsert(chave, 101, {});
    dm.errosInsert(chave, 404, QStringLiteral("123456785016"));
    // The commit makes the sample rows visible before any window reads them.
    dm.commit();

    // one window left open for driving it with a real keyboard and mouse
    const QString interativa = qEnvironmentVariable("KEMST_CAPTURA_INTERATIVA");
    // When KEMST_CAPTURA_INTERATIVA is set, no pictures are taken. "editor" runs the editor,
    // "ec87" runs the EC87 annex, and any other value runs Annex I, each as a modal dialog whose
    // result becomes the exit code.
    if (!interativa.isEmpty()) {
        InteracaoGui gui;
        definirInteracaoPadrao(&gui);
        DeclaracaoAtual atual(dm);
        atual.carregar(chave);
        TfrmKemKemI3 editor(atual, true);
        if (interativa == u"editor")
            return editor.exec();
        if (interativa == u"ec87") {
            TfrmKemAnxEC87 w(atual, &editor);
            return w.exec();
        }
        TfrmKemAnxI1 w(atual, 1, &editor);
        return w.exec();
    }

    // The list gets a fixed size and its filter panel is shown, so each run's picture has the same
    // dimensions and content.
    TfrmKemKemI1 lista(dm);
    lista.resize(1000, 560);
    lista.mostrarFiltro(true);
    salvar(lista, pasta, QStringLiteral("lista_declaracoes"));

    DeclaracaoAtual atual(dm);
    atual.carregar(chave);
    TfrmKemKemI3 editor(atual, true);
    const QStringList paginas = {QStringLiteral("editor_1_identificacao"), QStringLiteral("editor_2_valores"),
                                 QStringLiteral("editor_3_complemento"), QStringLiteral("editor_4_ec87"),
                                 QStringLiteral("editor_5_inconsistencias")};
    // The editor is shown once. Each tab index is then selected in turn and grabbed under the name
    // at the same index, so the names must follow the tab order.
    editor.show();
    for (int k = 0; k < paginas.size(); ++k) {
        editor.paginas()->setCurrentIndex(k);
        salvar(editor, pasta, paginas[k]);
    }
    // Each annex window has the editor as parent. Each one is captured and closed before the next
    // opens, so only one is on screen at a time.
    TfrmKemAnxI1 anexo(atual, 1, &editor);
    salvar(anexo, pasta, QStringLiteral("anexo_1"));
    anexo.close();
    TfrmKemAnxI3 anexo3(atual, &editor);
    salvar(anexo3, pasta, QStringLiteral("anexo_3"));
    anexo3.close();
    TfrmKemAnxEC87 ec(atual, &editor);
    salvar(ec, pasta, QStringLiteral("anexo_ec87"));
    ec.close();
    TfrmKemKemI4 venc(atual, &editor);
    salvar(venc, pasta, QStringLiteral("vencimentos"));
    venc.close();
    // The viewer comes from obter rather than a constructor. It is loaded with the state code,
    // registration, year and month of 03/2017 as text.
    TfrmVErrosC1 *v = TfrmVErrosC1::obter(dm);
    v->CarregaInconsistencias(QStringLiteral("35"), c.cgcte, QStringLiteral("2017"), QStringLiteral("3"));
    salvar(*v, pasta, QStringLiteral("visualizador"));
    v->close();
    // The editor is dismissed without saving. The program returns 0 whether or not the pictures
    // were written.
    editor.reject();
    return 0;
}
