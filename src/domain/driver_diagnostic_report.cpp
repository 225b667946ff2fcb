#include "domain/driver_diagnostic_report.h"

#include "domain/technical_instant.h"
#include "domain/json_reading.h"

#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <array>
#include <functional>

namespace vyn {

namespace {

// 1,826 days of 24 hours: a critical vendor driver older than this is worth comparing with the maker's.
constexpr qint64 oldDriverAgeSeconds = 157766400;

bool classIsOneOf(const QString &deviceClass, std::initializer_list<QLatin1String> classes) {
    const QString upper = deviceClass.toUpper();
    return std::any_of(classes.begin(), classes.end(),
                       [&upper](QLatin1String candidate) { return upper == candidate; });
}

bool containsAny(const QString &lowerText, std::initializer_list<const char16_t *> parts) {
    return std::any_of(parts.begin(), parts.end(), [&lowerText](const char16_t *part) {
        return lowerText.contains(QStringView(part));
    });
}

// True only for the JSON value true; with `missingIsTrue`, a missing value counts as true as well.
bool flag(const QJsonValue &value, bool missingIsTrue = false) {
    if (missingIsTrue && json::isMissing(value))
        return true;
    return value.isBool() && value.toBool();
}

// An ISO 8601 text of the script as a UTC date-time; empty or unparsable gives none.
std::optional<QDateTime> utcDate(const QJsonValue &value) {
    const std::optional<TechnicalInstant> instant = TechnicalInstant::fromIso8601(json::text(value));
    if (!instant)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(instant->microsecondsSinceEpoch / 1000).toUTC();
}

int wholeNumber(const QJsonValue &value, int fallback) {
    const qint64 number = json::integer(value, fallback);
    return number < INT_MIN || number > INT_MAX ? fallback : static_cast<int>(number);
}

bool isOffered(const AvailableDriverUpdate &update) {
    return update.deploymentAction == 1 &&
           (update.isAssigned || update.autoSelectOnWebSites || update.isMandatory);
}

template <typename Item>
QList<Item> where(const QList<Item> &items, const std::function<bool(const Item &)> &keep) {
    QList<Item> kept;
    std::copy_if(items.begin(), items.end(), std::back_inserter(kept), keep);
    return kept;
}

// The makers' official driver pages, all over https.
const DriverSupportLink nvidiaLink{QStringLiteral("DRIVERS OFICIAIS NVIDIA"),
                                   QStringLiteral("https://www.nvidia.com/en-us/drivers/"),
                                   QStringLiteral("Confirme o modelo antes de baixar no site da NVIDIA")};
const DriverSupportLink amdLink{QStringLiteral("DRIVERS OFICIAIS AMD"),
                                QStringLiteral("https://www.amd.com/en/support/download/drivers.html"),
                                QStringLiteral("Use a seleção de produto ou a detecção oficial da AMD")};
const DriverSupportLink intelLink{
    QStringLiteral("SUPORTE OFICIAL INTEL"),
    QStringLiteral("https://www.intel.com/content/www/us/en/support/detect.html"),
    QStringLiteral("Use o assistente oficial ou pesquise o componente Intel")};
const DriverSupportLink realtekLink{
    QStringLiteral("DRIVERS OFICIAIS REALTEK"), QStringLiteral("https://www.realtek.com/Download/List?cate_id=584"),
    QStringLiteral("Confirme o chip e prefira o pacote da placa-mãe quando existir")};
const DriverSupportLink asusLink{QStringLiteral("SUPORTE OFICIAL ASUS"),
                                 QStringLiteral("https://www.asus.com/support/download-center/"),
                                 QStringLiteral("Localize o modelo da placa-mãe no suporte da ASUS")};
const DriverSupportLink gigabyteLink{QStringLiteral("SUPORTE OFICIAL GIGABYTE"),
                                     QStringLiteral("https://www.gigabyte.com/Support/Consumer/Download"),
                                     QStringLiteral("Localize o modelo da placa-mãe no suporte da GIGABYTE")};
const DriverSupportLink msiLink{QStringLiteral("SUPORTE OFICIAL MSI"),
                                QStringLiteral("https://www.msi.com/support/download"),
                                QStringLiteral("Localize o modelo da placa-mãe no suporte da MSI")};

// The ASRock download page of one board: https://www.asrock.com/mb/<platform>/<product>/index.br.asp
// #Download, the product percent-encoded as one path segment (blanks, slashes and the like cannot change the
// path).
DriverSupportLink asrockLink(const QString &platform, const QString &product) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("www.asrock.com"));
    url.setPath(QStringLiteral("/mb/") + platform + QLatin1Char('/') +
                    QString::fromLatin1(QUrl::toPercentEncoding(product)) + QStringLiteral("/index.br.asp"),
                QUrl::TolerantMode);
    url.setFragment(QStringLiteral("Download"));
    return {QStringLiteral("SUPORTE OFICIAL ASROCK"), url.toString(QUrl::FullyEncoded),
            QStringLiteral("Downloads oficiais da placa-mãe ") + product};
}

} // namespace

QString deviceClassText(const QString &deviceClass) {
    static const QList<std::pair<QLatin1String, QString>> names = {
        {QLatin1String("DISPLAY"), QStringLiteral("Vídeo")},
        {QLatin1String("NET"), QStringLiteral("Rede")},
        {QLatin1String("MEDIA"), QStringLiteral("Som, vídeo e jogos")},
        {QLatin1String("BIOMETRIC"), QStringLiteral("Biometria")},
        {QLatin1String("DISKDRIVE"), QStringLiteral("Disco")},
        {QLatin1String("USB"), QStringLiteral("Controlador USB")},
        {QLatin1String("HIDCLASS"), QStringLiteral("Dispositivo de interface humana")},
        {QLatin1String("BLUETOOTH"), QStringLiteral("Bluetooth")},
        {QLatin1String("SYSTEM"), QStringLiteral("Sistema")},
        {QLatin1String("PRINTER"), QStringLiteral("Impressora")},
        {QLatin1String("CAMERA"), QStringLiteral("Câmera")},
        {QLatin1String("IMAGE"), QStringLiteral("Dispositivo de imagem")},
        {QLatin1String("AUDIOENDPOINT"), QStringLiteral("Entrada e saída de áudio")},
        {QLatin1String("MONITOR"), QStringLiteral("Monitor")},
        {QLatin1String("KEYBOARD"), QStringLiteral("Teclado")},
        {QLatin1String("MOUSE"), QStringLiteral("Mouse")},
        {QLatin1String("PROCESSOR"), QStringLiteral("Processador")},
        {QLatin1String("SCSIADAPTER"), QStringLiteral("Controlador de armazenamento")},
        {QLatin1String("HDC"), QStringLiteral("Controlador IDE ATA/ATAPI")},
        {QLatin1String("VOLUME"), QStringLiteral("Volume")},
        {QLatin1String("CDROM"), QStringLiteral("Unidade de DVD/CD")},
        {QLatin1String("BATTERY"), QStringLiteral("Bateria")},
        {QLatin1String("COMPUTER"), QStringLiteral("Computador")},
        {QLatin1String("FIRMWARE"), QStringLiteral("Firmware")},
        {QLatin1String("SENSOR"), QStringLiteral("Sensor")},
        {QLatin1String("SECURITYDEVICES"), QStringLiteral("Dispositivo de segurança")},
        {QLatin1String("SOFTWAREDEVICE"), QStringLiteral("Dispositivo de software")},
        {QLatin1String("SOFTWARECOMPONENT"), QStringLiteral("Componente de software")},
        {QLatin1String("PORTS"), QStringLiteral("Portas (COM e LPT)")},
        {QLatin1String("SMARTCARDREADER"), QStringLiteral("Leitor de cartão inteligente")},
        {QLatin1String("WPD"), QStringLiteral("Dispositivo portátil")}};
    for (const auto &[setupClass, name] : names)
        if (deviceClass.trimmed().compare(setupClass, Qt::CaseInsensitive) == 0)
            return name;
    return deviceClass;
}

bool isDriverSupportAddress(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty() ||
        (url.port() != -1 && url.port() != 443))
        return false;
    static const QStringList hosts = [] {
        QStringList found{QStringLiteral("www.asrock.com")};
        for (const DriverSupportLink *link :
             {&nvidiaLink, &amdLink, &intelLink, &realtekLink, &asusLink, &gigabyteLink, &msiLink})
            found.append(QUrl(link->url).host());
        return found;
    }();
    return hosts.contains(url.host());
}

namespace {

// The maker named in an already lower-cased text.
std::optional<DriverSupportLink> _vendorSupportLink(const QString &text) {
    if (text.contains(QLatin1String("nvidia")))
        return nvidiaLink;
    // "amd" as a word between blanks, at the start or at the end of the text.
    if (text.contains(QLatin1String("advanced micro devices")) || text.contains(QLatin1String(" amd ")) ||
        text.startsWith(QLatin1String("amd ")) || text.endsWith(QLatin1String(" amd")))
        return amdLink;
    if (text.contains(QLatin1String("intel")))
        return intelLink;
    if (text.contains(QLatin1String("realtek")))
        return realtekLink;
    return std::nullopt;
}

std::optional<DriverSupportLink> _motherboardSupportLink(const DriverDiagnosticReport &report) {
    const QString maker = report.motherboardManufacturer.trimmed().toLower();
    const QString product = report.motherboardProduct.trimmed();
    if (maker.isEmpty())
        return std::nullopt;
    if (maker.contains(QLatin1String("asrock"))) {
        if (product.isEmpty())
            return std::nullopt;
        const bool amd = report.platformVendor.toLower().contains(QLatin1String("amd"));
        return asrockLink(amd ? QStringLiteral("AMD") : QStringLiteral("Intel"), product);
    }
    if (maker.contains(QLatin1String("asus")))
        return asusLink;
    if (maker.contains(QLatin1String("gigabyte")))
        return gigabyteLink;
    if (maker.contains(QLatin1String("micro-star")) || maker.contains(QLatin1String("msi")))
        return msiLink;
    return std::nullopt;
}

QString joinedLower(const QString &first, const QString &second, const QString &third) {
    return (first + QLatin1Char(' ') + second + QLatin1Char(' ') + third).toLower();
}

} // namespace

InstalledDriverInfo InstalledDriverInfo::fromJson(const QJsonObject &entry) {
    InstalledDriverInfo driver;
    driver.deviceName = json::text(json::member(entry, "deviceName"));
    driver.deviceClass = json::text(json::member(entry, "deviceClass"));
    driver.provider = json::text(json::member(entry, "provider"));
    driver.manufacturer = json::text(json::member(entry, "manufacturer"));
    driver.version = json::text(json::member(entry, "version"));
    driver.date = utcDate(json::member(entry, "date"));
    driver.infName = json::text(json::member(entry, "infName"));
    driver.isSigned = flag(json::member(entry, "isSigned"));
    driver.problemCode = wholeNumber(json::member(entry, "problemCode"), 0);
    const QJsonValue installed = json::member(entry, "hasInstalledDriver");
    driver.hasInstalledDriver = !(installed.isBool() && !installed.toBool());
    return driver;
}

bool InstalledDriverInfo::isCriticalClass() const {
    return classIsOneOf(deviceClass, {QLatin1String("DISPLAY"), QLatin1String("NET"), QLatin1String("MEDIA"),
                                      QLatin1String("HDC"), QLatin1String("SCSIADAPTER"),
                                      QLatin1String("BLUETOOTH"), QLatin1String("USB")});
}

bool InstalledDriverInfo::usesGenericFallback() const {
    const bool genericName = containsAny(
        deviceName.toLower(),
        {u"microsoft basic display", u"adaptador de vídeo básico", u"controlador de vídeo (compatível com vga)",
         u"basic render driver", u"controlador de rede", u"network controller", u"controlador multimídia",
         u"multimedia controller", u"dispositivo desconhecido", u"unknown device", u"dispositivo pci",
         u"pci device"});
    return genericName &&
           (problemCode != 0 || !hasInstalledDriver ||
            classIsOneOf(deviceClass, {QLatin1String("DISPLAY"), QLatin1String("NET"), QLatin1String("MEDIA")}));
}

bool InstalledDriverInfo::isOldCriticalVendorDriver(const QDateTime &reference) const {
    return hasInstalledDriver && date && isCriticalClass() &&
           !provider.toLower().contains(QLatin1String("microsoft")) &&
           *date < reference.addSecs(-oldDriverAgeSeconds);
}

bool InstalledDriverInfo::needsAttention() const {
    return problemCode != 0 || (hasInstalledDriver && !isSigned);
}

bool InstalledDriverInfo::needsGeneralReview(const QDateTime &reference) const {
    return needsAttention() || !hasInstalledDriver || version.isEmpty() || provider.isEmpty() ||
           infName.isEmpty() || usesGenericFallback() || isOldCriticalVendorDriver(reference);
}

QString InstalledDriverInfo::problemDescription() const {
    switch (problemCode) {
    case 0:
        return QStringLiteral("Funcionando normalmente");
    case 1:
        return QStringLiteral("Configuração incompleta");
    case 10:
        return QStringLiteral("O dispositivo não pode ser iniciado");
    case 12:
        return QStringLiteral("Recursos de hardware insuficientes");
    case 14:
        return QStringLiteral("Reinicialização necessária");
    case 18:
        return QStringLiteral("O driver precisa ser reinstalado");
    case 22:
        return QStringLiteral("Dispositivo desativado");
    case 28:
        return QStringLiteral("Driver não instalado");
    case 31:
        return QStringLiteral("O Windows não conseguiu carregar o driver");
    case 32:
        return QStringLiteral("Serviço do driver desativado");
    case 43:
        return QStringLiteral("O dispositivo informou um problema");
    case 45:
        return QStringLiteral("Dispositivo desconectado");
    default:
        return QStringLiteral("Problema informado pelo Windows (código %1)").arg(problemCode);
    }
}

QString InstalledDriverInfo::reviewDescription(const QDateTime &reference) const {
    if (problemCode != 0)
        return problemDescription();
    if (!hasInstalledDriver)
        return QStringLiteral("Nenhum driver associado foi encontrado");
    if (!isSigned)
        return QStringLiteral("Assinatura digital não informada pelo Windows");
    if (usesGenericFallback())
        return QStringLiteral("Possível driver genérico; confira o fabricante do dispositivo");
    if (version.isEmpty() || provider.isEmpty() || infName.isEmpty())
        return QStringLiteral("Cadastro do driver incompleto no inventário local");
    if (isOldCriticalVendorDriver(reference)) {
        return classIsOneOf(deviceClass, {QLatin1String("NET")})
                   ? QStringLiteral("Driver de rede/internet antigo; confira LAN ou Wi-Fi no suporte oficial")
                   : QStringLiteral("Driver crítico antigo; compare manualmente com o fabricante");
    }
    return QStringLiteral("Revisão recomendada");
}

AvailableDriverUpdate AvailableDriverUpdate::fromJson(const QJsonObject &entry) {
    AvailableDriverUpdate update;
    update.title = json::text(json::member(entry, "title"));
    update.isAssigned = flag(json::member(entry, "isAssigned"), true);
    update.autoSelectOnWebSites = flag(json::member(entry, "autoSelectOnWebSites"), true);
    update.isMandatory = flag(json::member(entry, "isMandatory"));
    update.deploymentAction = wholeNumber(json::member(entry, "deploymentAction"), 1);
    update.driverManufacturer = json::text(json::member(entry, "driverManufacturer"));
    update.driverModel = json::text(json::member(entry, "driverModel"));
    update.driverVersionDate = utcDate(json::member(entry, "driverVersionDate"));
    return update;
}

bool AvailableDriverUpdate::isOptionalCatalogCandidate() const {
    return !isOffered(*this);
}

QList<InstalledDriverInfo> DriverDiagnosticReport::missingDrivers() const {
    return where<InstalledDriverInfo>(drivers, [](const InstalledDriverInfo &driver) {
        return !driver.hasInstalledDriver || driver.problemCode == 28;
    });
}

QList<InstalledDriverInfo> DriverDiagnosticReport::problemDevices() const {
    return where<InstalledDriverInfo>(drivers,
                                      [](const InstalledDriverInfo &driver) { return driver.problemCode != 0; });
}

QList<InstalledDriverInfo> DriverDiagnosticReport::unsignedDrivers() const {
    return where<InstalledDriverInfo>(drivers, [](const InstalledDriverInfo &driver) {
        return driver.hasInstalledDriver && !driver.isSigned;
    });
}

QList<InstalledDriverInfo> DriverDiagnosticReport::genericFallbackDrivers() const {
    return where<InstalledDriverInfo>(drivers, &InstalledDriverInfo::usesGenericFallback);
}

QList<InstalledDriverInfo> DriverDiagnosticReport::incompleteMetadataDrivers() const {
    return where<InstalledDriverInfo>(drivers, [](const InstalledDriverInfo &driver) {
        return !driver.hasInstalledDriver || driver.version.isEmpty() || driver.provider.isEmpty() ||
               driver.infName.isEmpty();
    });
}

QList<InstalledDriverInfo> DriverDiagnosticReport::oldCriticalDrivers() const {
    return where<InstalledDriverInfo>(drivers, [this](const InstalledDriverInfo &driver) {
        return driver.isOldCriticalVendorDriver(scannedAt);
    });
}

QList<InstalledDriverInfo> DriverDiagnosticReport::networkDrivers() const {
    return where<InstalledDriverInfo>(drivers, [](const InstalledDriverInfo &driver) {
        return classIsOneOf(driver.deviceClass, {QLatin1String("NET")});
    });
}

QList<InstalledDriverInfo> DriverDiagnosticReport::networkReviewDrivers() const {
    return where<InstalledDriverInfo>(networkDrivers(), [this](const InstalledDriverInfo &driver) {
        return driver.needsGeneralReview(scannedAt);
    });
}

QList<InstalledDriverInfo> DriverDiagnosticReport::generalReviewDrivers() const {
    return where<InstalledDriverInfo>(drivers, [this](const InstalledDriverInfo &driver) {
        return driver.needsGeneralReview(scannedAt);
    });
}

QList<AvailableDriverUpdate> DriverDiagnosticReport::offeredUpdates() const {
    return where<AvailableDriverUpdate>(availableUpdates, isOffered);
}

QList<AvailableDriverUpdate> DriverDiagnosticReport::optionalCatalogCandidates() const {
    return where<AvailableDriverUpdate>(availableUpdates, &AvailableDriverUpdate::isOptionalCatalogCandidate);
}

bool DriverDiagnosticReport::needsAttention() const {
    return !generalReviewDrivers().isEmpty() || !offeredUpdates().isEmpty();
}

int DriverDiagnosticReport::healthScore() const {
    const auto cost = [](qsizetype count, int each, int cap) {
        return static_cast<int>(std::min<qsizetype>(count * each, cap));
    };
    int score = 100;
    score -= cost(problemDevices().size(), 18, 54);
    score -= cost(unsignedDrivers().size(), 8, 24);
    score -= cost(genericFallbackDrivers().size(), 8, 24);
    score -= cost(incompleteMetadataDrivers().size(), 3, 18);
    score -= cost(oldCriticalDrivers().size(), 2, 12);
    score -= cost(offeredUpdates().size(), 4, 20);
    if (includeOnlineUpdates && updateError)
        score -= 5;
    return std::clamp(score, 0, 100);
}

std::optional<DriverSupportLink>
DriverDiagnosticReport::supportLinkFor(const InstalledDriverInfo &driver) const {
    if (const std::optional<DriverSupportLink> board = _motherboardSupportLink(*this);
        board && classIsOneOf(driver.deviceClass,
                              {QLatin1String("NET"), QLatin1String("MEDIA"), QLatin1String("HDC"),
                               QLatin1String("SCSIADAPTER"), QLatin1String("BLUETOOTH"), QLatin1String("USB"),
                               QLatin1String("SYSTEM")}))
        return board;
    return _vendorSupportLink(joinedLower(driver.provider, driver.manufacturer, driver.deviceName));
}

std::optional<DriverSupportLink>
DriverDiagnosticReport::supportLinkForUpdate(const AvailableDriverUpdate &update) const {
    return _vendorSupportLink(joinedLower(update.driverManufacturer, update.driverModel, update.title));
}

QString DriverQueryFailure::text() const {
    QString text = QStringLiteral("O Windows não respondeu à consulta dos drivers instalados (") + query +
                   QLatin1Char(')');
    if (!message.isEmpty())
        text += QStringLiteral(": ") + message;
    return text + QLatin1Char('.');
}

} // namespace vyn
