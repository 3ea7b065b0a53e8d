// Single-file transfer, plain and over explicit TLS, against a real FTP server on loopback.

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "FtpServerFixture.h"
#include "ftp/FtpClient.h"
#include "ftp/FtpUtil.h"
#include "ftp/Transfer.h"

using namespace lumaro::ftp;
using namespace lumaro::ftp::test;
using lumaro::config::GrabarConfig;
using lumaro::run::runState;

namespace {

const QString kName = "2_05122026.mdb";  // another store's snapshot
const QString kOwn = "3_05122026.mdb";   // this store's snapshot

class TransferTest : public ExchangeTest {
protected:
    QString downloaded(const QString& name = kName) const {
        return store.path("MDB_descargadas/" + name);
    }
    QString outgoing() const { return store.path("snapshots/" + kOwn); }
    bool upload() { return cargarFileFTP(store.path("snapshots"), kOwn).isOk(); }
    // The archive copies in MDB_enviadas (not the marks of uploads under way).
    QStringList enviadas() const {
        return QDir(store.path("MDB_enviadas"))
            .entryList(QDir::Files)
            .filter(QRegularExpression("^\\d{6}_"));
    }
    QStringList remoteFiles() const {
        return QDir(server.remote("intercambio")).entryList(QDir::Files);
    }
};

TEST_F(TransferTest, DownloadsAFileInActiveModeAndReplacesTheLocalOne) {
    const QByteArray data = jetFile(1000);
    ASSERT_TRUE(writeFile(remote(kName), data));
    ASSERT_TRUE(writeFile(downloaded(), "old"));

    EXPECT_EQ(descargarFileFTP(kName).outcome, DownloadOutcome::Downloaded);
    EXPECT_EQ(readAll(downloaded()), data);
    EXPECT_FALSE(QFileInfo::exists(downloaded(kName + ".part")));
    EXPECT_TRUE(server.commands().contains("TYPE I"));
    EXPECT_FALSE(server.commands().filter("PORT ").isEmpty());
    EXPECT_TRUE(
        store.logged({"El archivo < 2_05122026.mdb > SI existe en el FTP...",
                      "El archivo < 2_05122026.mdb > se ha DESCARGADO satisfactoriamente...",
                      "Se ha cerrado la conexion al FTP ..."}));

    // A server without MLSD is listed by name.
    server.setFault("no_mlsd", true);
    ASSERT_TRUE(writeFile(remote(kName), jetFile(1)));
    EXPECT_EQ(descargarFileFTP(kName).outcome, DownloadOutcome::Downloaded);
    EXPECT_EQ(readAll(downloaded()), jetFile(1));
    EXPECT_TRUE(server.commands().contains("NLST"));
}

TEST_F(TransferTest, AbsentFilesAreNotAFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' file names ignore case: the server folder cannot hold both names";
#endif
    // Only an exact entry counts: not another case, a folder, an upload under way, a longer name.
    for (const char* other : {"2_05122026.MDB", "2_05122026.mdb.part", "2_05122026.mdb.bak"})
        ASSERT_TRUE(writeFile(remote(other), "x"));
    ASSERT_TRUE(QDir(server.remote("intercambio")).mkdir(kName));

    EXPECT_EQ(descargarFileFTP(kName).outcome, DownloadOutcome::NotOnServer);
    EXPECT_FALSE(QFileInfo::exists(downloaded()));
    EXPECT_TRUE(store.logged({"El archivo < 2_05122026.mdb > NO existe en el FTP...",
                              "[tercera vez] (esto solo implica"}));
}

TEST_F(TransferTest, BackslashExchangeFolderListsWithSlashesAndTransfersAsWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "a server folder named with a backslash cannot be made from Windows";
#endif
    GrabarConfig("SubFile", "in\\box");
    for (const auto& [folder, rows] : {std::pair{"in/box", 1}, std::pair{"in\\box", 2}}) {
        ASSERT_TRUE(QDir(server.root()).mkpath(folder));
        ASSERT_TRUE(writeFile(server.remote(folder) + u'/' + kName, jetFile(rows)));
    }
    EXPECT_EQ(descargarFileFTP(kName).outcome, DownloadOutcome::Downloaded);
    EXPECT_EQ(readAll(downloaded()), jetFile(2));
    EXPECT_TRUE(server.commands().contains("CWD box"));
}

TEST_F(TransferTest, UploadArchivesTheFileUnderItsTimeAndRemovesIt) {
    ASSERT_TRUE(writeFile(outgoing(), bytes(50000)));
    EXPECT_TRUE(upload());
    EXPECT_EQ(readAll(remote(kOwn)), bytes(50000));
    EXPECT_EQ(remoteFiles(), QStringList{kOwn});  // no temporary name left behind
    EXPECT_FALSE(QFileInfo::exists(outgoing()));
    EXPECT_EQ(enviadas(), QStringList{"143015_3_05122026.mdb"});
    EXPECT_TRUE(store.logged({"Se ha SUBIDO el archivo satisfactoriamente."}));
    EXPECT_TRUE(server.commands().contains("STOR 3_05122026.mdb.part"));

    // The same name again later: the remote file is ours, so it is replaced.
    lumaro::config::Clock::advance(65);
    ASSERT_TRUE(writeFile(outgoing(), "second"));
    EXPECT_TRUE(upload());
    EXPECT_EQ(readAll(remote(kOwn)), QByteArray("second"));
    EXPECT_EQ(enviadas(), (QStringList{"143015_3_05122026.mdb", "143120_3_05122026.mdb"}));

    // The archive copy fails (a folder holds its name): the sent file is kept, and a later run
    // that can archive it sends it again, since it is this store's, and archives it.
    ASSERT_TRUE(QDir(store.path("MDB_enviadas")).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(store.path("MDB_enviadas/143120_3_05122026.mdb")));
    ASSERT_TRUE(QFile::remove(remote(kOwn)));
    ASSERT_TRUE(writeFile(outgoing(), "third"));
    EXPECT_TRUE(upload());
    EXPECT_TRUE(QFileInfo::exists(outgoing()));
    EXPECT_TRUE(store.logged({"a MDB_enviadas; se conserva en"}));
    ASSERT_TRUE(QDir(store.path("MDB_enviadas/143120_3_05122026.mdb")).removeRecursively());
    EXPECT_TRUE(upload());
    EXPECT_FALSE(QFileInfo::exists(outgoing()));
    EXPECT_EQ(enviadas(), QStringList{"143120_3_05122026.mdb"});

    // MDB_enviadas cannot be written: nothing is sent, as it could not be told ours later.
    ASSERT_TRUE(QDir(store.path("MDB_enviadas")).removeRecursively());
    ASSERT_TRUE(writeFile(store.path("MDB_enviadas"), "blocked"));
    ASSERT_TRUE(QFile::remove(remote(kOwn)));
    ASSERT_TRUE(writeFile(outgoing(), "fourth"));
    EXPECT_FALSE(upload());
    EXPECT_TRUE(remoteFiles().isEmpty());
    EXPECT_TRUE(store.logged(
        {"no se puede escribir en " + QDir::toNativeSeparators(store.path("MDB_enviadas"))}));
}

// A remote file this installation never sent is another PC set up as the same store.
TEST_F(TransferTest, UploadNeverReplacesARemoteFileThisStoreDidNotSend) {
    ASSERT_TRUE(writeFile(remote(kOwn), "from the other PC"));
    ASSERT_TRUE(writeFile(outgoing(), "ours"));
    EXPECT_FALSE(upload());
    EXPECT_EQ(readAll(remote(kOwn)), QByteArray("from the other PC"));
    EXPECT_EQ(readAll(outgoing()), QByteArray("ours"));
    EXPECT_TRUE(enviadas().isEmpty());
    EXPECT_EQ(store.console().problems().size(), 1);

    // An earlier attempt of ours reached the server but its answer never came back.
    ASSERT_TRUE(writeFile(store.path("MDB_enviadas/") + kOwn + ".enviando", ""));
    EXPECT_TRUE(upload());
    EXPECT_EQ(readAll(remote(kOwn)), QByteArray("ours"));
}

// Faults: false, and local folders and server as they were (no partial file, nothing archived).
// "Parar" pressed while a transfer waits on the server.
class StoppingConsole : public lumaro::run::HeadlessConsole {
public:
    void processEvents() override {
        if (++m_calls == 3) runState().cancelTransfer = true;
    }

private:
    int m_calls = 0;
};

struct FaultRow {
    bool upload;
    const char* fault;     // fault files of ftp_server.py joined by +, or a local fault below
    const char* logLines;  // separated by |
    const char* cause;     // in the failure the transfer returns
};

class FaultTest : public TransferTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(FaultTest, ReturnsFalseAndLeavesTheLocalFoldersAsTheyWere) {
    const FaultRow row = GetParam();
    const QString fault = row.fault;
    ASSERT_TRUE(writeFile(remote(kName), jetFile(1300)));
    ASSERT_TRUE(writeFile(downloaded(), "earlier copy"));
    const bool local = row.upload && fault != "no_local_file";
    ASSERT_TRUE(!local || writeFile(outgoing(), "data"));
    StoppingConsole stopping;
    if (fault == "server_down" || fault == "hung_server") {
        store.setPort(unusedPort(fault == "hung_server"));
    } else if (fault == "cancelled") {
        runState().cancelTransfer = true;
    } else if (fault == "stop_pressed") {            // aborted by the progress callback
        setFtpTimeouts(FtpTimeouts{5, 20, 20, 20});  // only the stop can end it in time
        lumaro::run::setConsole(&stopping);
        server.setFault("stall_retr", true);
    } else if (fault != "no_local_file") {
        for (const QString& each : fault.split(u'+')) server.setFault(each, true);
    }
    QElapsedTimer took;
    took.start();
    // Only a failed transfer returns a cause.
    const QString failure = row.upload ? cargarFileFTP(store.path("snapshots"), kOwn).cause()
                                       : descargarFileFTP(kName).failure;
    EXPECT_LT(took.elapsed(), fault == "stop_pressed" ? 8000 : 15000);
    lumaro::run::setConsole(&store.console());
    EXPECT_EQ(readAll(downloaded()), QByteArray("earlier copy"));
    EXPECT_FALSE(QFileInfo::exists(downloaded(kName + ".part")));
    EXPECT_EQ(QFileInfo::exists(outgoing()), local);
    EXPECT_TRUE(enviadas().isEmpty());
    EXPECT_EQ(remoteFiles(), QStringList{kName});
    EXPECT_TRUE(store.logged(QString::fromUtf8(row.logLines).split(u'|')));
    EXPECT_TRUE(failure.contains(row.cause)) << failure.toStdString();
}

const char* const kNotConnected = "No se pudo conectar con el FTP...";
const char* const kNotDownloaded = "No se ha podido DESCARGAR el archivo < 2_05122026.mdb >...";

INSTANTIATE_TEST_SUITE_P(
    Rows, FaultTest,
    ::testing::Values(
        FaultRow{false, "server_down", kNotConnected, "el servidor FTP no responde en 127.0.0.1:"},
        FaultRow{false, "refuse_login", kNotConnected, "el FTP rechazo el usuario tienda"},
        FaultRow{false, "hung_server", kNotConnected, "el servidor FTP no responde en"},
        FaultRow{false, "cut_retr", kNotDownloaded, "cortada"},
        FaultRow{false, "no_size+cut_retr", "Problemas al DESCARGAR el archivo < 2_05122026.mdb >.",
                 "descarga incompleta de 2_05122026.mdb"},
        FaultRow{false, "refuse_retr", kNotDownloaded, "el FTP respondio 451"},
        FaultRow{false, "grow_retr", "Problemas al DESCARGAR el archivo < 2_05122026.mdb >.",
                 "descarga cortada de 2_05122026.mdb"},
        FaultRow{false, "stall_retr", kNotDownloaded, "dejo de responder o de enviar datos"},
        FaultRow{false, "trickle_retr", kNotDownloaded, "la transferencia es demasiado lenta"},
        FaultRow{false, "stall_list", "No se pudo capturar el listado de archivos del FTP...",
                 "listado del FTP"},
        FaultRow{false, "huge_list",
                 "No se pudo capturar el listado de archivos del FTP...|mas de 1000 entradas",
                 "el listado de la carpeta intercambio del FTP tiene mas de 1000 entradas"},
        FaultRow{false, "cancelled", "Transferencia cancelada.", "cancelada"},
        FaultRow{false, "stop_pressed", "N=42 D=", "cancelada"},
        FaultRow{true, "no_local_file",
                 "(A) No se ha podido SUBIR el archivo.|MainProcesoSinc.cargarFileFTP - "
                 "Error: El arhivo < 3_05122026.mdb > no existe.",
                 "no existe el archivo"},
        FaultRow{true, "refuse_stor",
                 "(A) No se ha podido SUBIR el archivo.|(B) Error al intentar SUBIR archivo < "
                 "3_05122026.mdb >.",
                 "el FTP respondio 550"},
        FaultRow{true, "cut_stor", "(A) No se ha podido SUBIR el archivo.",
                 "subida cortada: el FTP recibio 2 de 4 bytes"},
        FaultRow{true, "server_down", "(B) Error al intentar SUBIR archivo < 3_05122026.mdb >.",
                 "no responde en"}),
    [](const auto& info) {
        std::string name = (info.param.upload ? "upload_" : "") + std::string(info.param.fault);
        std::replace(name.begin(), name.end(), '+', '_');
        return name;
    });

// A full local disk during a download: a 64 KiB tmpfs as MDB_descargadas.
TEST_F(TransferTest, FullDiskDuringDownloadLeavesNothingBehind) {
    const QString folder = store.path("MDB_descargadas");
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", folder}) != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    ASSERT_TRUE(writeFile(remote(kName), jetFile(1000)));
    const DownloadResult lleno = descargarFileFTP(kName);
    EXPECT_EQ(lleno.outcome, DownloadOutcome::Failed);
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_TRUE(store.logged({QString::fromUtf8(kNotDownloaded), "sin espacio en " + folder}));
    EXPECT_TRUE(lleno.failure.contains("sin espacio en " + folder));
    QProcess::execute("umount", {folder});
}

// Explicit TLS, opt-in by FtpTLS.
const QString kSecreta = "S3creta-Clave!";

void useTls(const QString& ca, bool passive) {
    GrabarConfig("FtpTLS", "1");
    GrabarConfig("FtpCA", ca.isEmpty() ? ca : certificate(ca));
    GrabarConfig("FtpPasivo", passive ? "1" : "0");
}

struct TlsCase {
    const char* name;
    const char* serverCert;  // empty: a server without TLS
    const char* ca;          // "FtpCA" in the certificates' folder; empty: the system's
    bool transfers;
    const char* logText;
};

class TlsTransferTest : public ::testing::TestWithParam<TlsCase> {};

// Where the server is verified, one store sends the snapshot and another fetches it.
TEST_P(TlsTransferTest, NothingMovesUnlessTheServerIsVerified) {
#ifdef _WIN32
    GTEST_SKIP() << kSinTlsPorDireccion;
#endif
    const TlsCase& c = GetParam();
    FtpServer server(c.serverCert, true);
    ASSERT_GT(server.port(), 0);
    const QByteArray data = jetFile(800);
    if (c.transfers) {
        StoreFolder sender(server.port());
        useTls(c.ca, true);
        ASSERT_TRUE(writeFile(sender.path("snapshots/" + kName), data));
        ASSERT_TRUE(cargarFileFTP(sender.path("snapshots"), kName).isOk())
            << sender.log().toStdString();
    } else {
        ASSERT_TRUE(writeFile(server.remote("intercambio/" + kName), data));
    }
    StoreFolder store(server.port());
    useTls(c.ca, true);
    if (!c.transfers) GrabarConfig("ContraseñaFtp", kSecreta);

    EXPECT_EQ(descargarFileFTP(kName).outcome == DownloadOutcome::Downloaded, c.transfers);
    EXPECT_EQ(readAll(store.path("MDB_descargadas/" + kName)), c.transfers ? data : QByteArray());
    EXPECT_TRUE(store.logged({c.logText}));
    if (c.transfers) {
        // The upload, the listing and the download: each its own session.
        EXPECT_EQ(server.commands().filter("PROT P").size(), 3);
    } else {
        EXPECT_TRUE(server.commands().filter(QRegularExpression("^(USER|PASS|RETR)")).isEmpty());
        EXPECT_FALSE(store.log().contains(kSecreta));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Certificates, TlsTransferTest,
    ::testing::Values(
        TlsCase{"TrustedCa", "good", "ca.pem", true, "se ha DESCARGADO satisfactoriamente"},
        TlsCase{"SelfSignedNamedInSettings", "selfsigned", "selfsigned.pem", true,
                "se ha DESCARGADO satisfactoriamente"},
        TlsCase{"Expired", "expired", "ca.pem", false, "certificate has expired"},
        TlsCase{"OtherHostName", "otherhost", "ca.pem", false,
                "no alternative certificate subject name matches"},
        TlsCase{"SelfSignedNotNamed", "selfsigned", "", false,
                "N=60 D=SSL peer certificate or SSH remote key was not OK: SSL certificate "
                "problem: self-signed certificate (no se pudo verificar el certificado del "
                "servidor FTP: no se transfiere nada)"},
        TlsCase{"ServerWithoutTls", "", "ca.pem", false, "el servidor FTP no acepta TLS"},
        TlsCase{"UnreadableCaFile", "good", "missing.pem", false,
                "no se pudo leer el archivo de FtpCA"}),
    [](const auto& info) { return std::string(info.param.name); });

// libcurl 7.87 and 7.88 would send active mode's data in clear: the session is refused there.
TEST(TlsExchange, ActiveModeIsRefusedWhereLibcurlCannotEncryptItsData) {
    FtpServer server("good");
    ASSERT_GT(server.port(), 0);
    ASSERT_TRUE(writeFile(server.remote("intercambio/" + kName), jetFile(1)));
    StoreFolder store(server.port());
    useTls("ca.pem", false);
    EXPECT_EQ(descargarFileFTP(kName).outcome == DownloadOutcome::Downloaded,
              tlsEnModoActivoDisponible());
    if (!tlsEnModoActivoDisponible()) {
        EXPECT_TRUE(store.logged({"con FtpTLS configure FtpPasivo=1"}));
        EXPECT_TRUE(server.commands().isEmpty());
    }
}

TEST(ErrorTexts, PasswordsNeverShow) {
    const std::pair<const char*, const char*> rows[] = {
        {"Access denied for S3creta-Clave!", "Access denied for ******"},
        {"ftp://tienda:otra@host:21/x failed", "ftp://tienda:******@host:21/x failed"},
        {"smtp://host:25/ and S3creta-Clave!S3creta-Clave!", "smtp://host:25/ and ************"},
    };
    for (const auto& [text, shown] : rows)
        EXPECT_EQ(ocultarClaves(text, {QString(), kSecreta}), QString(shown)) << text;
}

}  // namespace
