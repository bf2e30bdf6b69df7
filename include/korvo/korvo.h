/*
 * korvo.h - the C interface of libkorvo, the host library for Korvo video capture boards.
 *
 * Every object is reached through a KvHandle. Exports that create an object return its
 * handle (0 on failure); exports that act on an object return 0 (success) or -1.
 * Strings: "A" exports take UTF-8, "W" exports take UTF-16 (char16_t).
 */
#ifndef KORVO_KORVO_H
#define KORVO_KORVO_H

#include <stdint.h>

#ifdef __cplusplus
#include <cstddef>
#define KORVO_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#define KORVO_OFFSETOF(type, member) offsetof(type, member)
#else
#include <stddef.h>
#include <uchar.h>
#define KORVO_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#define KORVO_OFFSETOF(type, member) offsetof(type, member)
#endif

#if defined(KORVO_BUILDING_LIBRARY)
#define KORVO_API __attribute__((visibility("default")))
#else
#define KORVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types ------------------------------------------------------------------ */

#ifndef KORVO_GUID_DEFINED
#define KORVO_GUID_DEFINED
typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
#endif
KORVO_STATIC_ASSERT(sizeof(GUID) == 16, "GUID is 16 bytes");

typedef int32_t HRESULT;
typedef uint32_t KvHandle;

#define KV_S_OK ((HRESULT)0)
#define KV_E_NOTIMPL ((HRESULT)0x80004001)
#define KV_E_NOINTERFACE ((HRESULT)0x80004002)
#define KV_E_POINTER ((HRESULT)0x80004003)
#define KV_E_FAIL ((HRESULT)0x80004005)
#define KV_E_OUTOFMEMORY ((HRESULT)0x8007000E)

/* IUnknown in the COM layout: a pointer to a table of QueryInterface, AddRef, Release.
 * In C++ it is an abstract class with those three virtual functions and no virtual
 * destructor, which has the same layout. */
#ifdef __cplusplus
} /* extern "C" */
struct IUnknown {
    virtual HRESULT QueryInterface(const GUID &iid, void **object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
};
struct IKvOpenParameters : IUnknown {
    virtual HRESULT GetDeviceType(GUID *type) = 0;
    virtual HRESULT GetFlags(uint32_t *flags) = 0;
    virtual HRESULT GetIndex(uint32_t *index) = 0;
};
struct ITriggerDevice : IUnknown {
    virtual HRESULT GetTriggerCount(int32_t *count) = 0;
    virtual HRESULT GetTriggerCaps(int32_t line, uint32_t *caps) = 0;
    virtual HRESULT SetTriggerState(int32_t line, int32_t state, int32_t x1, int32_t x2, int32_t x3, int32_t x4) = 0;
    virtual HRESULT GetTriggerState(int32_t line, uint32_t *state) = 0;
    virtual HRESULT SetTriggerCallback(IUnknown *container) = 0;
};
struct ISerialDevice : IUnknown {
    virtual HRESULT Setup(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) = 0;
    virtual HRESULT Send(uint32_t *length, const void *data, uint32_t timeoutMs) = 0;
    virtual HRESULT Receive(uint32_t *length, void *buffer, uint32_t timeoutMs) = 0;
};
struct IBirchCLe : IUnknown {
    virtual HRESULT GetLinkStatus(uint32_t *word1, uint32_t *word2, uint32_t *word3, uint32_t *word4) = 0;
    virtual HRESULT Reserved() = 0;
    virtual HRESULT SetControlBit(int32_t enable) = 0;
};
/* The Birch HD's interfaces (C declarations below, with what each operation does). */
struct IEDID : IUnknown {
    virtual HRESULT ReadEDID(uint32_t offset, void *buffer, uint32_t length) = 0;
    virtual HRESULT WriteEDID(uint32_t offset, const void *data, uint32_t length) = 0;
};
struct IHDCP : IUnknown {};
struct IHDCP_prv : IHDCP {
    virtual HRESULT WriteHDCP(uint32_t address, const void *data, uint32_t length) = 0;
    virtual HRESULT ReadHDCP(uint32_t address, void *buffer, uint32_t length) = 0;
};
struct ISyncCallback : IUnknown {
    virtual HRESULT OnSync(uint32_t device, uint32_t status) = 0;
};
struct ISyncNotification : IUnknown {
    virtual HRESULT SetSyncCallback(IUnknown *callback) = 0;
    virtual HRESULT EnableSync(int32_t device, int32_t enable) = 0;
    virtual HRESULT SetSyncSource(int32_t value, int32_t input, const GUID *config) = 0;
    virtual HRESULT GetSyncStatus(int32_t device, uint32_t *status) = 0;
};
struct IHardwareScaler : IUnknown {
    virtual HRESULT SetScaling(const GUID *config, KvHandle destination) = 0;
    virtual HRESULT GetScaledSize(int32_t flag, int32_t *width, int32_t *height) = 0;
};
struct IBirchHDCsCtl : IUnknown {};
struct IBirchHDCsCtl2 : IBirchHDCsCtl {
    virtual HRESULT GetColorStatus(uint32_t *value) = 0;
    virtual HRESULT SelectColorSpace(int32_t choice) = 0;
    virtual HRESULT GetIdStrings(char16_t *buffer) = 0;
};
extern "C" {
#else
typedef struct IUnknown IUnknown;
typedef struct IUnknownVtbl {
    HRESULT (*QueryInterface)(IUnknown *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(IUnknown *self);
    uint32_t (*Release)(IUnknown *self);
} IUnknownVtbl;
struct IUnknown {
    const IUnknownVtbl *lpVtbl;
};

/* The object passed to kvOpenDeviceEx with KVDEVICE_BY_PARAMETERS. */
typedef struct IKvOpenParameters IKvOpenParameters;
typedef struct IKvOpenParametersVtbl {
    HRESULT (*QueryInterface)(IKvOpenParameters *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(IKvOpenParameters *self);
    uint32_t (*Release)(IKvOpenParameters *self);
    HRESULT (*GetDeviceType)(IKvOpenParameters *self, GUID *type);
    HRESULT (*GetFlags)(IKvOpenParameters *self, uint32_t *flags); /* bit 0: no service thread */
    HRESULT (*GetIndex)(IKvOpenParameters *self, uint32_t *index);
} IKvOpenParametersVtbl;
struct IKvOpenParameters {
    const IKvOpenParametersVtbl *lpVtbl;
};

/* A board's trigger lines (IID_ITriggerDevice); the kvGetTrigger and kvSetTrigger exports
 * call these. SetTriggerState's last four are kvSetTriggerStateEx's a to d. SetTriggerCallback
 * takes a callback container or null. */
typedef struct ITriggerDevice ITriggerDevice;
typedef struct ITriggerDeviceVtbl {
    HRESULT (*QueryInterface)(ITriggerDevice *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(ITriggerDevice *self);
    uint32_t (*Release)(ITriggerDevice *self);
    HRESULT (*GetTriggerCount)(ITriggerDevice *self, int32_t *count);
    HRESULT (*GetTriggerCaps)(ITriggerDevice *self, int32_t line, uint32_t *caps);
    HRESULT (*SetTriggerState)(ITriggerDevice *self, int32_t line, int32_t state, int32_t, int32_t, int32_t, int32_t);
    HRESULT (*GetTriggerState)(ITriggerDevice *self, int32_t line, uint32_t *state);
    HRESULT (*SetTriggerCallback)(ITriggerDevice *self, IUnknown *container);
} ITriggerDeviceVtbl;
struct ITriggerDevice {
    const ITriggerDeviceVtbl *lpVtbl;
};

/* Every board's camera serial port (IID_ISerialDevice); kvSetupSerial, kvSendSerial and
 * kvRecvSerial call these. Send and Receive take the byte count in *length and leave there
 * the bytes moved before the time-out (in milliseconds) ran out. */
typedef struct ISerialDevice ISerialDevice;
typedef struct ISerialDeviceVtbl {
    HRESULT (*QueryInterface)(ISerialDevice *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(ISerialDevice *self);
    uint32_t (*Release)(ISerialDevice *self);
    HRESULT (*Setup)(ISerialDevice *self, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits);
    HRESULT (*Send)(ISerialDevice *self, uint32_t *length, const void *data, uint32_t timeoutMs);
    HRESULT (*Receive)(ISerialDevice *self, uint32_t *length, void *buffer, uint32_t timeoutMs);
} ISerialDeviceVtbl;
struct ISerialDevice {
    const ISerialDeviceVtbl *lpVtbl;
};

/* The Camera Link controls of the Birch variants that have them (IID_IBirchCLe).
 * GetLinkStatus gives the DSP program's four link status words (any pointer may be null);
 * SetControlBit sets or clears bit 2 of board register 1, keeping its other bits. */
typedef struct IBirchCLe IBirchCLe;
typedef struct IBirchCLeVtbl {
    HRESULT (*QueryInterface)(IBirchCLe *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(IBirchCLe *self);
    uint32_t (*Release)(IBirchCLe *self);
    HRESULT (*GetLinkStatus)(IBirchCLe *self, uint32_t *word1, uint32_t *word2, uint32_t *word3, uint32_t *word4);
    HRESULT (*Reserved)(IBirchCLe *self); /* KV_E_NOTIMPL */
    HRESULT (*SetControlBit)(IBirchCLe *self, int32_t enable);
} IBirchCLeVtbl;
struct IBirchCLe {
    const IBirchCLeVtbl *lpVtbl;
};

/* ---- The Birch HD's interfaces ------------------------------------------------------ */

/* The receiver's display data, 256 bytes (IID_IEDID). Each call moves one piece of at most
 * 256 bytes from `offset`; a longer length moves the first 256. */
typedef struct IEDID IEDID;
typedef struct IEDIDVtbl {
    HRESULT (*QueryInterface)(IEDID *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(IEDID *self);
    uint32_t (*Release)(IEDID *self);
    HRESULT (*ReadEDID)(IEDID *self, uint32_t offset, void *buffer, uint32_t length);
    HRESULT (*WriteEDID)(IEDID *self, uint32_t offset, const void *data, uint32_t length);
} IEDIDVtbl;
struct IEDID {
    const IEDIDVtbl *lpVtbl;
};

/* The receiver's HDCP memory (IID_IHDCP_prv; IID_IHDCP answers the same object, without
 * operations of its own). Any length, moved in pieces of 256 bytes. */
typedef struct IHDCP_prv IHDCP_prv;
typedef struct IHDCP_prvVtbl {
    HRESULT (*QueryInterface)(IHDCP_prv *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(IHDCP_prv *self);
    uint32_t (*Release)(IHDCP_prv *self);
    HRESULT (*WriteHDCP)(IHDCP_prv *self, uint32_t address, const void *data, uint32_t length);
    HRESULT (*ReadHDCP)(IHDCP_prv *self, uint32_t address, void *buffer, uint32_t length);
} IHDCP_prvVtbl;
struct IHDCP_prv {
    const IHDCP_prvVtbl *lpVtbl;
};

/* What an application gives SetSyncCallback (IID_ISyncCallback): OnSync runs on the board's
 * service thread for each sync event, with the sync device (0 or 1) and its status. */
typedef struct ISyncCallback ISyncCallback;
typedef struct ISyncCallbackVtbl {
    HRESULT (*QueryInterface)(ISyncCallback *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(ISyncCallback *self);
    uint32_t (*Release)(ISyncCallback *self);
    HRESULT (*OnSync)(ISyncCallback *self, uint32_t device, uint32_t status);
} ISyncCallbackVtbl;
struct ISyncCallback {
    const ISyncCallbackVtbl *lpVtbl;
};

/* Sync events of the two sync devices (IID_ISyncNotification). SetSyncCallback takes any
 * object that answers IID_ISyncCallback, or null; SetSyncSource names a source
 * configuration and an input, as kvSetDeviceInput does. */
typedef struct ISyncNotification ISyncNotification;
typedef struct ISyncNotificationVtbl {
    HRESULT (*QueryInterface)(ISyncNotification *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(ISyncNotification *self);
    uint32_t (*Release)(ISyncNotification *self);
    HRESULT (*SetSyncCallback)(ISyncNotification *self, IUnknown *callback);
    HRESULT (*EnableSync)(ISyncNotification *self, int32_t device, int32_t enable);
    HRESULT (*SetSyncSource)(ISyncNotification *self, int32_t value, int32_t input, const GUID *config);
    HRESULT (*GetSyncStatus)(ISyncNotification *self, int32_t device, uint32_t *status);
} ISyncNotificationVtbl;
struct ISyncNotification {
    const ISyncNotificationVtbl *lpVtbl;
};

/* The hardware scaler (IID_IHardwareScaler): SetScaling scales a source configuration's
 * picture to a destination's size; GetScaledSize (flag 0) answers the size frames have. */
typedef struct IHardwareScaler IHardwareScaler;
typedef struct IHardwareScalerVtbl {
    HRESULT (*QueryInterface)(IHardwareScaler *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(IHardwareScaler *self);
    uint32_t (*Release)(IHardwareScaler *self);
    HRESULT (*SetScaling)(IHardwareScaler *self, const GUID *config, KvHandle destination);
    HRESULT (*GetScaledSize)(IHardwareScaler *self, int32_t flag, int32_t *width, int32_t *height);
} IHardwareScalerVtbl;
struct IHardwareScaler {
    const IHardwareScalerVtbl *lpVtbl;
};

/* Colour control (IID_IBirchHDCsCtl2; IID_IBirchHDCsCtl answers the same object, without
 * operations of its own). SelectColorSpace takes 0 to 3; GetIdStrings fills a buffer of at
 * least 120 characters with two strings, at 0 and at 64. */
typedef struct IBirchHDCsCtl2 IBirchHDCsCtl2;
typedef struct IBirchHDCsCtl2Vtbl {
    HRESULT (*QueryInterface)(IBirchHDCsCtl2 *self, const GUID *iid, void **object);
    uint32_t (*AddRef)(IBirchHDCsCtl2 *self);
    uint32_t (*Release)(IBirchHDCsCtl2 *self);
    HRESULT (*GetColorStatus)(IBirchHDCsCtl2 *self, uint32_t *value);
    HRESULT (*SelectColorSpace)(IBirchHDCsCtl2 *self, int32_t choice);
    HRESULT (*GetIdStrings)(IBirchHDCsCtl2 *self, char16_t *buffer);
} IBirchHDCsCtl2Vtbl;
struct IBirchHDCsCtl2 {
    const IBirchHDCsCtl2Vtbl *lpVtbl;
};
#endif

/* ---- Records ---------------------------------------------------------------------- */

typedef struct KvVersionInfo {
    uint32_t version; /* major in the low 16 bits, minor in the high 16 bits */
    uint32_t build;   /* build in the low 16 bits, revision in the high 16 bits */
    uint8_t reserved[24];
} KvVersionInfo;
KORVO_STATIC_ASSERT(sizeof(KvVersionInfo) == 32, "KvVersionInfo is 32 bytes");

/* One board model, as kvEnumDevices reports it. */
typedef struct KvDeviceRecord {
    GUID deviceType;
    char16_t name[128];
    uint32_t boardCount;
} KvDeviceRecord;
KORVO_STATIC_ASSERT(sizeof(KvDeviceRecord) == 276, "KvDeviceRecord is 276 bytes");

/* What a device object says of itself. */
typedef struct KvDeviceInfo {
    GUID deviceType;
    char16_t name[128];
    uint32_t boardCount;
    uint32_t inputCount;
    uint8_t reserved[56];
} KvDeviceInfo;
KORVO_STATIC_ASSERT(sizeof(KvDeviceInfo) == 336, "KvDeviceInfo is 336 bytes");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvDeviceInfo, inputCount) == 276, "KvDeviceInfo layout");

#define KV_HARDWARE_INFO_SIZE 960
typedef struct KvHardwareInfo {
    uint32_t size;         /* set to KV_HARDWARE_INFO_SIZE before kvGetHardwareInfo */
    uint32_t serialNumber; /* EEPROM words 15 (low half) and 16 (high half) */
    uint32_t reserved0;
    uint32_t revision; /* EEPROM word 18 */
    char16_t modelName[64];
    uint32_t boardVariant; /* EEPROM word 17 */
    uint32_t modelCode;    /* 1 Alder, 2 Birch, 3 Cedar, 4 Birch HD */
    uint8_t reserved1[808];
} KvHardwareInfo;
KORVO_STATIC_ASSERT(sizeof(KvHardwareInfo) == 960, "KvHardwareInfo is 960 bytes");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvHardwareInfo, boardVariant) == 144, "KvHardwareInfo layout");

/* Parameters of kvOpenDeviceEx with KVDEVICE_WRAP. */
#define KV_OPEN_EX_RECORD_SIZE 64
typedef struct KvOpenExRecord {
    uint32_t size; /* must be KV_OPEN_EX_RECORD_SIZE */
    uint32_t boardIndex;
    IUnknown *device;
    uint8_t reserved[48];
} KvOpenExRecord;
KORVO_STATIC_ASSERT(sizeof(KvOpenExRecord) == 64, "KvOpenExRecord is 64 bytes");

/* A source configuration as applications give it and read it back. The offsets, video
 * standard, signal kind and sampling are kept only for configuration types 1 and 2. */
typedef struct KvSourceConfig {
    int32_t configType; /* 1 analog video; other values digital inputs */
    int32_t xOffset;
    int32_t yOffset;
    int32_t width; /* -1: take from the signal */
    int32_t height;
    int32_t cameraLinkMode;
    int32_t pixelClock; /* Hz */
    int32_t bayerMode;
    uint16_t cameraControlDirection;
    uint16_t cameraControlDefault;
    uint16_t ignoreValidFlags;
    uint16_t videoStandard;
    int32_t videoType;
    uint16_t squarePixel;
    uint16_t syncOnGreen;
    uint32_t Flags;
    uint16_t roiLeft; /* region of interest: stored, never read back */
    uint16_t roiTop;
    uint16_t roiRight;
    uint16_t roiBottom;
    uint8_t reserved[64]; /* written as zero */
} KvSourceConfig;
KORVO_STATIC_ASSERT(sizeof(KvSourceConfig) == 124, "KvSourceConfig is 124 bytes");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvSourceConfig, cameraControlDirection) == 0x20, "KvSourceConfig layout");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvSourceConfig, videoType) == 0x28, "KvSourceConfig layout");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvSourceConfig, Flags) == 0x30, "KvSourceConfig layout");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvSourceConfig, roiBottom) == 0x3A, "KvSourceConfig layout");

/* The extended form for digital sources; `format` must be KVSOURCECONFIGEX_FORMAT. It makes
 * configuration type 1 with video standard 2. */
typedef struct KvSourceConfigEx {
    uint32_t reserved0;
    GUID format;
    uint8_t reserved14[12];
    int32_t lineTotal; /* samples per line including blanking */
    uint32_t reserved24;
    int32_t width;
    int32_t height;
    int32_t xOffset;
    int32_t yOffset;
    int32_t pixelClock;
    int32_t videoType;
    uint32_t Flags;
} KvSourceConfigEx;
KORVO_STATIC_ASSERT(sizeof(KvSourceConfigEx) == 0x44, "KvSourceConfigEx is 68 bytes");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvSourceConfigEx, lineTotal) == 0x20, "KvSourceConfigEx layout");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvSourceConfigEx, width) == 0x28, "KvSourceConfigEx layout");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvSourceConfigEx, Flags) == 0x40, "KvSourceConfigEx layout");

/* ---- Capture: formats, frame records, callbacks ------------------------------------ */

/* Destination format codes (kvCreateDestFromBuffer takes the low byte as bits per pixel
 * when it sizes the buffer). Any other code is taken as KV_FORMAT_RGB32. */
#define KV_FORMAT_RGB555 0x0F
#define KV_FORMAT_RGB565 0x10
#define KV_FORMAT_RGB24 0x18
#define KV_FORMAT_RGB32 0x20
#define KV_FORMAT_YUV420_PLANAR 0x10C
#define KV_FORMAT_UYVY 0x10F
#define KV_FORMAT_YUY2 0x110
#define KV_FORMAT_YUV422_PLANAR 0x111
#define KV_FORMAT_YUV422_PLANAR10 0x120
#define KV_FORMAT_MONO8 0x208
#define KV_FORMAT_MONO10 0x20A
#define KV_FORMAT_MONO12 0x20C
#define KV_FORMAT_MONO14 0x20D
#define KV_FORMAT_MONO16 0x210
#define KV_FORMAT_BYTE_STREAM 0x408
#define KV_FORMAT_MONO8_FLAGGED 0x808
#define KV_FORMAT_RGB_PLANAR 0x1018
#define KV_FORMAT_YUV444_PLANAR 0x1118
#define KV_FORMAT_YUV444_PLANAR10 0x1130
#define KV_FORMAT_RGB24_ALT 0x2018

/* One completed frame, as a destination callback receives it. The time stamp counts
 * 100 ns units (a file time). The emulated boards fill the event words as: eventWord2 the
 * source the surface was connected with, eventWord5 the input's frame number, eventWord6
 * the frames this surface had to drop since it was connected, eventWord7 the video status. */
typedef struct KvFrameInfo {
    uint32_t timeLow;
    uint32_t timeHigh;
    uint32_t dataSize; /* what kvGetSurfaceData would copy */
    KvHandle destHandle;
    uint32_t width;
    uint32_t height;
    uint32_t eventWord2;
    uint32_t eventWord7;
    uint32_t eventWord7Again;
    uint32_t eventWord5;
    uint32_t eventWord6;
    uint8_t reserved[20];
} KvFrameInfo;
KORVO_STATIC_ASSERT(sizeof(KvFrameInfo) == 64, "KvFrameInfo is 64 bytes");
KORVO_STATIC_ASSERT(KORVO_OFFSETOF(KvFrameInfo, eventWord6) == 0x28, "KvFrameInfo layout");

typedef struct KvTriggerEvent {
    uint32_t line;
    uint32_t level; /* 0 or 1 */
    uint8_t reserved[24];
} KvTriggerEvent;
KORVO_STATIC_ASSERT(sizeof(KvTriggerEvent) == 32, "KvTriggerEvent is 32 bytes");

typedef struct KvTriggerInfo {
    uint32_t count; /* at most 64 */
    const KvTriggerEvent *events;
    uint8_t reserved[24];
} KvTriggerInfo;

/* Runs on the board's service thread. Bit 0 of the result set keeps the buffer from the
 * board until kvUnlockDest; otherwise it goes back at once. */
typedef int32_t (*KvDestCallback)(void *context, const KvFrameInfo *info);
/* The result is ignored. */
typedef int32_t (*KvTriggerCallback)(void *context, const KvTriggerInfo *info);

/* kvUnlockDest results besides 0 */
#define KV_UNLOCK_BAD_DEVICE 0x80000001
#define KV_UNLOCK_BAD_DEST 0x80000002
#define KV_UNLOCK_FAILED 0x80000003

/* ---- Pipes, display, colour conversion: records ----------------------------------- */

/* A pipe parameter block: +0 its length in bytes (header included), +4..+31 a header the
 * library does not read, then the payload, at most KV_PIPE_PAYLOAD_MAX bytes. */
#define KV_PIPE_HEADER_SIZE 32
#define KV_PIPE_PAYLOAD_MAX 192

/* A rectangle in window or surface pixels; right and bottom are exclusive. */
typedef struct KvRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} KvRect;
KORVO_STATIC_ASSERT(sizeof(KvRect) == 16, "KvRect is 16 bytes");

/* A window handle: an X11 window id. */
typedef uintptr_t KvWindow;

/* The codec plug-in's one entry, "kvCreateObject" in libkvcodec.so: a new object with one
 * reference that answers IID_IPipe2 for `pipe`, or a negative result. */
typedef HRESULT (*KvCreateObjectFn)(KvHandle device, const GUID *pipe, IUnknown **object);

/* ---- Named identifiers ------------------------------------------------------------ */

/* Device types */
KORVO_API extern const GUID KVDEVICE_ALDER;
KORVO_API extern const GUID KVDEVICE_BIRCH;
KORVO_API extern const GUID KVDEVICE_BIRCH_NOTHREAD;
KORVO_API extern const GUID KVDEVICE_CEDAR;
KORVO_API extern const GUID KVDEVICE_BIRCHHD;
KORVO_API extern const GUID KVDEVICE_SYSTEM;
KORVO_API extern const GUID KVDEVICE_ANY;
KORVO_API extern const GUID KVDEVICE_WRAP;
KORVO_API extern const GUID KVDEVICE_BY_PARAMETERS;

/* Source configurations: the format of KvSourceConfigEx, and the identifier that names the
 * configuration a board currently uses (never stored). */
KORVO_API extern const GUID KVSOURCECONFIGEX_FORMAT;
KORVO_API extern const GUID KVSOURCECONFIG_CURRENT;

/* The built-in source configurations, which every process starts with. Analog ones are named
 * by signal kind (RS-170, composite, S-Video, RGB, RGB with separate sync, YPbPr), standard
 * (NTSC 720x480, PAL 720x576, video standard 4 at 720x576), SQUARE for square pixels (640x480,
 * 768x576) and 10BIT for depth code 10 (else 8). The digital ones (video standard 2 unless
 * named STANDARD5) take the size from the signal unless it is named; TYPE2 is configuration
 * type 2 (else 1), FLAGS40 sets Flags 0x40. */
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_NTSC;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_NTSC;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_NTSC;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_NTSC;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_NTSC;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_NTSC_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_NTSC_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_NTSC_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_NTSC_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_NTSC_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_NTSC_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_PAL;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_PAL;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_PAL;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_PAL;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_PAL;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_PAL;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_PAL_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_PAL_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_PAL_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_SEPARATE_SYNC_PAL_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_STANDARD4;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_STANDARD4;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_STANDARD4;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_STANDARD4;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_STANDARD4;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_STANDARD4_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_STANDARD4_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_STANDARD4_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_STANDARD4_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_STANDARD4_SQUARE;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_NTSC_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_NTSC_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_NTSC_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_NTSC_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_NTSC_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_NTSC_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_NTSC_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_NTSC_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_NTSC_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_NTSC_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_PAL_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_PAL_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_PAL_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_PAL_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_PAL_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RS170_PAL_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_COMPOSITE_PAL_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_SVIDEO_PAL_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_RGB_PAL_SQUARE_10BIT;
KORVO_API extern const GUID KV_SOURCE_CONFIG_YPBPR_PAL_SQUARE_10BIT;

KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X480;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_YPBPR_720X576;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_YPBPR_1280X720;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_YPBPR_1920X1080;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_YPBPR;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_FLAGS40;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_RGB;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5;
KORVO_API extern const GUID KV_SOURCE_CONFIG_DIGITAL_RGB_TYPE2_STANDARD5_10BIT;

/* Device handler modules: the one operation the library sends to "kvModFxn". */
KORVO_API extern const GUID KVMOD_CREATE_DEVICE;
typedef HRESULT (*KvModFxn)(const GUID *operation, const void *input, uint32_t inputSize, void *output,
                            uint32_t *outputSize, HRESULT *status);

/* Picture adjustments (kvSetInputAdjustment); one code serves several input kinds, so
 * Red Gain is Pr Saturation on component inputs, Green Gain is Y Offset and Blue Gain is
 * Pb Saturation. */
KORVO_API extern const GUID KVADJUST_HUE;
KORVO_API extern const GUID KVADJUST_SATURATION;
KORVO_API extern const GUID KVADJUST_CONTRAST;
KORVO_API extern const GUID KVADJUST_BRIGHTNESS;
KORVO_API extern const GUID KVADJUST_RED_GAIN;
KORVO_API extern const GUID KVADJUST_PR_SATURATION;
KORVO_API extern const GUID KVADJUST_GREEN_GAIN;
KORVO_API extern const GUID KVADJUST_Y_OFFSET;
KORVO_API extern const GUID KVADJUST_Y_GAIN;
KORVO_API extern const GUID KVADJUST_BLUE_GAIN;
KORVO_API extern const GUID KVADJUST_PB_SATURATION;

/* Pipes the boards run (kvCreatePipeStage). The emulated board gives meaning to some of
 * them (see emulator/README.md); the others pass frames through unchanged. */
KORVO_API extern const GUID KV_PIPE_CODE1;
KORVO_API extern const GUID KV_PIPE_CODE2;
KORVO_API extern const GUID KV_PIPE_CODE3;        /* Alder and Cedar only */
KORVO_API extern const GUID KV_PIPE_BAYER;        /* payload +0: 16-bit Bayer pattern, 1 to 4 */
KORVO_API extern const GUID KV_PIPE_VIDEO_OUTPUT; /* payload word 40: a display destination handle */
KORVO_API extern const GUID KV_PIPE_CODE8;
KORVO_API extern const GUID KV_PIPE_CODE9;
KORVO_API extern const GUID KV_PIPE_REGION; /* a region of a planar 4:2:2 image in device memory */
KORVO_API extern const GUID KV_PIPE_CODE12;
KORVO_API extern const GUID KV_PIPE_CODE13;
KORVO_API extern const GUID KV_PIPE_CODE14;
/* The JPEG encoder pipe of the codec plug-in shipped with the library. */
KORVO_API extern const GUID KV_PIPE_JPEG;

/* Interface identifiers */
KORVO_API extern const GUID IID_IUnknown;
KORVO_API extern const GUID IID_IKvOpenParameters;
KORVO_API extern const GUID IID_ISourceDescriptor;
KORVO_API extern const GUID IID_IDestinationDescriptor;
KORVO_API extern const GUID IID_IDestinationDescriptor2;
KORVO_API extern const GUID IID_IDestinationDescriptor3;
KORVO_API extern const GUID IID_IDestinationDescriptor4;
KORVO_API extern const GUID IID_IDestinationDescriptor5;
KORVO_API extern const GUID IID_IDestinationDescriptorContainer;
KORVO_API extern const GUID IID_IDestination;
KORVO_API extern const GUID IID_IDestinationOp;
KORVO_API extern const GUID IID_IOverlay;
KORVO_API extern const GUID IID_IPageTable;
KORVO_API extern const GUID IID_IDM642PageTable;
KORVO_API extern const GUID IID_IPagedDeviceBuffer;
KORVO_API extern const GUID IID_IDM642Buffer;
KORVO_API extern const GUID IID_IDM642FlatBuffer;
KORVO_API extern const GUID IID_IDM642PagedBuffer;
KORVO_API extern const GUID IID_IDeviceMemory;
KORVO_API extern const GUID IID_IBaseDevice;
KORVO_API extern const GUID IID_IBaseDevice2;
KORVO_API extern const GUID IID_IBaseDevice3;
KORVO_API extern const GUID IID_IBaseDevice4;
KORVO_API extern const GUID IID_IBaseDevice5;
KORVO_API extern const GUID IID_IBaseDevice6;
KORVO_API extern const GUID IID_IDM642Debug;
KORVO_API extern const GUID IID_IDM642Debug2;
KORVO_API extern const GUID IID_IDM642Debug3;
KORVO_API extern const GUID IID_IDM642Debug4;
KORVO_API extern const GUID IID_ISerialDevice;
KORVO_API extern const GUID IID_ITriggerDevice;
KORVO_API extern const GUID IID_IDeviceTicks;
KORVO_API extern const GUID IID_IDeviceEEPROM;
KORVO_API extern const GUID IID_IVidstat;
KORVO_API extern const GUID IID_IKvDM642KsControl;
KORVO_API extern const GUID IID_IKvDM642KsControl2;
KORVO_API extern const GUID IID_IBirchCLe;
KORVO_API extern const GUID IID_IEDID;
KORVO_API extern const GUID IID_ISyncNotification;
KORVO_API extern const GUID IID_IHardwareScaler;
KORVO_API extern const GUID IID_IHDCP;
KORVO_API extern const GUID IID_IHDCP_prv;
KORVO_API extern const GUID IID_IBirchHDCsCtl;
KORVO_API extern const GUID IID_IBirchHDCsCtl2;
KORVO_API extern const GUID IID_ISyncCallback;
KORVO_API extern const GUID IID_IPipe;
KORVO_API extern const GUID IID_IPipe2;
KORVO_API extern const GUID IID_IPipeStage;
KORVO_API extern const GUID IID_IDeviceSource;
KORVO_API extern const GUID IID_ICallbackContainer;
KORVO_API extern const GUID IID_ITriggerCallbackInfo;
KORVO_API extern const GUID IID_IDestCallbackInfo;
KORVO_API extern const GUID IID_IConfig;
KORVO_API extern const GUID IID_ICameraConfig;
KORVO_API extern const GUID IID_IEnumCameraConfig;
KORVO_API extern const GUID IID_IHandleManager;

/* ---- Handles, version, debug output ----------------------------------------------- */

KORVO_API KvHandle kvCreateHandle(IUnknown *object);
KORVO_API void kvDeleteHandle(KvHandle handle);
KORVO_API HRESULT kvGetInterfaceFromHandle(KvHandle handle, const GUID *iid, void **object);
/* Any non-null value switches debug output on; null switches it off. Returns `enable`. */
KORVO_API void *kvEnableDebugPrint(void *enable, void *reserved);
KORVO_API int kvGetVersionInfo(KvVersionInfo *info);

/* ---- Devices ---------------------------------------------------------------------- */

/* Set *cursor to 0 first. Returns 0 with a record filled, 1 when there are no more
 * models (cursor becomes -1), -1 for a null cursor. */
KORVO_API int kvEnumDevices(int *cursor, KvDeviceRecord *record);
KORVO_API int kvEnumDevicesA(int *cursor, KvDeviceRecord *record);
KORVO_API int kvEnumDevicesW(int *cursor, KvDeviceRecord *record);
KORVO_API KvHandle kvOpenDevice(const GUID *deviceType, int boardIndex);
KORVO_API KvHandle kvOpenDeviceEx(const GUID *deviceType, void *parameters);
KORVO_API int kvCloseDevice(KvHandle device);
KORVO_API int kvGetHardwareInfo(KvHandle device, KvHardwareInfo *info);
KORVO_API int kvQueryHardwareInfo(const GUID *deviceType, int boardIndex, KvHardwareInfo *info);
KORVO_API int kvCapture(KvHandle device, int enable);
/* 0 for a board handle, -1 otherwise. When `capturing` is not null it points to a uint32_t
 * that gets the board's capture state, 1 when it captures (for any process) and 0 when not;
 * a board that does not answer the question then gives -1. */
KORVO_API int kvGetCaptureStatus(KvHandle device, void *capturing);
KORVO_API int kvGetVideoStatus(KvHandle device, uint32_t *status);
/* Picture adjustments of an input, named by adjustment GUID; `value` must not be null. */
KORVO_API int kvSetInputAdjustment(KvHandle device, int input, const GUID *adjustment, int value);
KORVO_API int kvGetInputAdjustment(KvHandle device, int input, const GUID *adjustment, int *value);
KORVO_API int kvRegisterDeviceHandlerA(const char *modulePath);
KORVO_API int kvRegisterDeviceHandlerW(const char16_t *modulePath);
/* Writes the board's DSP trace to `path` with the model's suffix (".Alder", ".Birch",
 * ".BirchHD", ".Cedar") appended; the path and suffix must fit in 259 characters. */
KORVO_API int kvWriteDeviceDebugFileA(KvHandle device, const char *path);
KORVO_API int kvWriteDeviceDebugFileW(KvHandle device, const char16_t *path);

/* ---- Device memory ---------------------------------------------------------------- */

/* Memory the boards reach by bus address. `flags` must be 0. Returns a memory handle or 0. */
KORVO_API KvHandle kvAllocateDeviceMemory(uint32_t flags, uint32_t length);
KORVO_API int kvFreeDeviceMemory(KvHandle memory);
/* The memory's address in this process, or null. */
KORVO_API void *kvLockDeviceMemory(KvHandle memory);
KORVO_API int kvUnlockDeviceMemory(KvHandle memory);

/* ---- Destinations and surface connections ------------------------------------------ */

/* A destination over the caller's memory; the library never allocates or frees it. */
KORVO_API KvHandle kvCreateDestFromBuffer(void *buffer, int width, int height, int format);
KORVO_API KvHandle kvCreateDestFromBufferEx(void *buffer, int size, int width, int height, int format);
KORVO_API KvHandle kvCreateDestFromDeviceMemory(KvHandle memory, int width, int height, int format);
KORVO_API int kvDeleteDest(KvHandle destination);
KORVO_API KvHandle kvDuplicateDest(KvHandle destination);
KORVO_API int kvSetDestParams(KvHandle destination, int originX, int originY, int width, int height);
/* Copies the image out. A null buffer, or one smaller than *size says, fails and leaves the
 * needed size in *size. */
KORVO_API int kvGetSurfaceData(KvHandle destination, void *buffer, int *size);
/* The board fills the destinations in turn. */
KORVO_API KvHandle kvCreateSurfaceContainer(const KvHandle *destinations, int count);
/* `source` is what kvSetDeviceInput returned; `destination` a destination or a container. */
KORVO_API KvHandle kvCreateSurfaceConnection(KvHandle source, KvHandle destination);
KORVO_API int kvDeleteSurfaceConnection(KvHandle connection);
/* Gives back a buffer a callback kept. 0, or one of the KV_UNLOCK_ results. */
KORVO_API uint32_t kvUnlockDest(KvHandle device, KvHandle destination);
/* A null callback removes it; frames are then given back at once. */
KORVO_API int kvSetDestCallback(KvHandle destination, KvDestCallback callback, void *context);

/* ---- Pipes ------------------------------------------------------------------------ */

/* A pipe on a board (or, for a GUID the board does not run, from the codec plug-in) with its
 * parameter block; a block of exactly KV_PIPE_HEADER_SIZE bytes (no payload) is refused.
 * A pipe is a destination (connect a source to it) and a source (connect destinations to it).
 * Returns a pipe handle or 0. kvCreateDeviceDest is the same call. */
KORVO_API KvHandle kvCreatePipeStage(KvHandle device, const GUID *pipe, const uint32_t *params);
KORVO_API KvHandle kvCreateDeviceDest(KvHandle device, const GUID *pipe, const uint32_t *params);
KORVO_API int kvDeletePipeStage(KvHandle pipe);
KORVO_API int kvSetPipeParams(KvHandle pipe, const uint32_t *params);
/* The handle to connect a source to: the pipe's own unless it has a separate destination. */
KORVO_API KvHandle kvGetPipeDest(KvHandle pipe);
/* The handle to connect destinations to: the pipe itself. */
KORVO_API KvHandle kvGetPipeSource(KvHandle pipe);
/* A pipe whose output feeds itself: it makes frames of its own (a source for destinations). */
KORVO_API KvHandle kvCreateDeviceSource(KvHandle device, const GUID *pipe, const uint32_t *params);
KORVO_API int kvDeleteDeviceSource(KvHandle source);

/* ---- Display destinations and auto render ----------------------------------------- */

/* Destinations the board writes straight into: a surface of libddraw.so (IDirectDrawSurface7),
 * an overlay window the library owns, or the screen. Each returns a handle or 0. */
KORVO_API KvHandle kvCreateDestFromSurface(IUnknown *surface, int x, int y, int width, int height);
/* `format`: KV_FORMAT_UYVY, KV_FORMAT_YUY2, or an RGB code whose low byte is the bit count.
 * `colourKey`: 24-bit RGB shown through where the screen has that colour. A null device is
 * the default display. */
KORVO_API KvHandle kvCreateDestFromOverlayEx(const GUID *device, int width, int height, int format, int colourKey);
KORVO_API KvHandle kvCreateDestFromOverlay(int width, int height, int format, int colourKey);
KORVO_API KvHandle kvCreateDestFromVGA(const GUID *device, int x, int y, int width, int height);
/* A null source rectangle shows the whole overlay; show 0 hides it. */
KORVO_API int kvSetOverlayPosition(KvHandle destination, const KvRect *target, const KvRect *source, int show);
/* Paints every frame of the destination into the window, into `target` or (null, or an
 * empty side) the whole client area. Returns a context for kvEndAutoRender, or null. */
KORVO_API void *kvAutoRender(KvHandle destination, KvWindow window, const KvRect *target);
KORVO_API int kvEndAutoRender(void *context);

/* ---- Colour conversion ------------------------------------------------------------ */

/* Converts one image on the host: KV_FORMAT_YUV420_PLANAR, KV_FORMAT_UYVY or KV_FORMAT_YUY2
 * to KV_FORMAT_RGB24 (B, G, R), KV_FORMAT_RGB32 (B, G, R, fourth byte kept) or
 * KV_FORMAT_RGB24_ALT (R, G, B), answering 0; KV_FORMAT_RGB24 (R, G, B) or KV_FORMAT_RGB32
 * to KV_FORMAT_YUV422_PLANAR, answering a value >= 0. Rows are packed (no padding). Any other
 * pair answers -1 and writes nothing. */
KORVO_API int kvColorspaceConvert(int srcFormat, const void *src, int width, int height, int dstFormat, void *dst);

/* ---- Trigger lines and relays ----------------------------------------------------- */

/* What a line can do (kvGetTriggerCaps). Every board has 16 lines unless its program says
 * otherwise: 0-3 inputs and outputs with a timed pulse, 4-11 inputs and outputs, 12-15 relays. */
#define KV_TRIGGER_CAP_INPUT 0x1  /* its level is read, and its changes reach the trigger callback */
#define KV_TRIGGER_CAP_OUTPUT 0x2 /* the host can force it low or high */
#define KV_TRIGGER_CAP_RELAY 0x4  /* it drives a relay: any state but low switches it on */
#define KV_TRIGGER_CAP_STROBE 0x8 /* it takes a timed pulse: kvSetTriggerStateEx's a (delay) and b (width) */

/* States for kvSetTriggerState; kvGetTriggerState answers a level, 0 or 1. */
#define KV_TRIGGER_LOW 0
#define KV_TRIGGER_HIGH 1
#define KV_TRIGGER_RELEASE 2 /* the line follows its input again */

/* The number of lines, or -1. */
KORVO_API int kvGetTriggerCount(KvHandle device);
KORVO_API int kvGetTriggerCaps(KvHandle device, int line, uint32_t *caps);
KORVO_API int kvGetTriggerState(KvHandle device, int line, uint32_t *state);
KORVO_API int kvSetTriggerState(KvHandle device, int line, int state);
/* `a` and `b` time a pulse on a strobe line (-1: none); `d` must be 0 on boards whose host
 * drives the trigger logic. */
KORVO_API int kvSetTriggerStateEx(KvHandle device, int line, int state, int a, int b, int c, int d);
/* Runs on the board's service thread whenever input lines change level, with the lines that
 * changed in ascending order (at most 64). A null callback removes it. */
KORVO_API int kvSetTriggerCallback(KvHandle device, KvTriggerCallback callback, void *context);

/* ---- Camera serial port ----------------------------------------------------------- */

/* The line to the camera: 9600 baud, 8 data bits, no parity (0), 1 stop bit until set up. */
KORVO_API int kvSetupSerial(KvHandle device, int baud, int dataBits, int parity, int stopBits);
/* *length bytes in, the bytes moved out. Running out of time is not an error: *length says
 * how far it got. */
KORVO_API int kvSendSerial(KvHandle device, const void *data, uint32_t *length, uint32_t timeoutMs);
KORVO_API int kvRecvSerial(KvHandle device, void *buffer, uint32_t *length, uint32_t timeoutMs);

/* ---- Source configurations -------------------------------------------------------- */

KORVO_API int kvCreateSourceConfiguration(const KvSourceConfig *config, GUID *id);
KORVO_API int kvCreateSourceConfigurationEx(const KvSourceConfigEx *config, GUID *id);
/* The region of interest reads back as 0; an unknown identifier leaves the record all zero. */
KORVO_API int kvGetSourceConfiguration(const GUID *id, KvSourceConfig *config);
KORVO_API int kvDeleteSourceConfiguration(const GUID *id);
/* Pipe slots 0..3. A parameter block starts with its length in bytes (at most 224). On entry
 * params[0] holds the capacity of the caller's buffer in bytes. */
KORVO_API int kvGetSourceConfigurationPipe(const GUID *id, unsigned slot, GUID *pipe, uint32_t *params);
KORVO_API int kvSetSourceConfigurationPipe(const GUID *id, unsigned slot, const GUID *pipe, const uint32_t *params);

/* Selects a source configuration for an input; returns the source handle of that input, or 0. */
KORVO_API KvHandle kvSetDeviceInput(KvHandle device, const GUID *config, int source, int input);
/* Input -1: the board's current input. */
KORVO_API int kvSetSourceParams(KvHandle device, const GUID *config, int input);

/* ---- Camera configurations and settings ------------------------------------------- */

/* A configuration file: a null path opens "kvconfig.kvx" in the user's application-data
 * folder. A missing or unreadable file opens empty; the file is written at kvCloseConfig,
 * only when something changed, and replaced only once the new content is complete.
 * Several configurations (in one process or several) may be open on one file: a save takes
 * the file's lock, reads it again and applies the changes made through this configuration
 * (camera configurations added or deleted, settings set) to what it holds, so that every
 * writer's changes are kept and the last one wins per camera configuration or setting. A
 * file that exists but cannot be read is never written over: the first save renames it to
 * "<file>.unreadable-YYYYMMDD-HHMMSS" (see kvGetUnreadableConfigFileA). Saves follow symbolic
 * links to the file and keep its mode; new files are 0600.
 * Opening reads every camera configuration into a new source configuration, which lives
 * until the configuration is closed. Returns a configuration handle or 0. */
KORVO_API KvHandle kvOpenConfigA(const char *path);
KORVO_API KvHandle kvOpenConfigW(const char16_t *path);
/* An empty configuration bound to `path`; nothing is read. */
KORVO_API KvHandle kvCreateConfigA(const char *path);
KORVO_API KvHandle kvCreateConfigW(const char16_t *path);
/* Saves what changed (as kvSaveConfig) and closes the configuration, also when the save
 * fails: its changes are then lost. 0, or KV_E_FAIL when the handle is no configuration or the
 * save failed (errno then tells why). */
KORVO_API int kvCloseConfig(KvHandle config);
/* Writes what was changed through the configuration now, as closing would; nothing when
 * nothing changed. 0, or KV_E_FAIL when the handle is no configuration or the file cannot be
 * written (errno then tells why: ENOENT for a missing folder, EACCES...). */
KORVO_API int kvSaveConfig(KvHandle config);
/* Whether the configuration's file existed but could not be read (not well-formed XML, a
 * document type, an encoding the reader does not know, nested deeper than 255 levels, no
 * permission to read it, another root element at a save): 0 when it was read or did not exist,
 * 1 when it could not be read, -1 for a bad handle or a path that does not fit. With 1,
 * `keptAs` (`size` characters, A: bytes) receives the path a save renamed the unreadable file
 * to, or "" while no save has. */
KORVO_API int kvGetUnreadableConfigFileA(KvHandle config, char *keptAs, int size);
KORVO_API int kvGetUnreadableConfigFileW(KvHandle config, char16_t *keptAs, int size);
/* `size` in characters (A: bytes). A missing setting gives `defaultValue`; the W form leaves
 * `value` alone when that is null. */
KORVO_API int kvGetConfigValueA(KvHandle config, const char *name, char *value, int size, const char *defaultValue);
KORVO_API int kvGetConfigValueW(KvHandle config, const char16_t *name, char16_t *value, int size,
                                const char16_t *defaultValue);
/* Names must be XML element names; names and values at most 511 bytes in UTF-8. */
KORVO_API int kvSetConfigValueA(KvHandle config, const char *name, const char *value);
KORVO_API int kvSetConfigValueW(KvHandle config, const char16_t *name, const char16_t *value);
/* Binds `name` to a source configuration; a name already listed is rebound in place. Spaces in
 * the name are kept; every other character must be allowed in an XML element name. Names
 * that the file stores alike are one camera configuration, here and in kvFindCameraConfigA:
 * those that differ only in letter case or in a space for a '_' ("Front Cam", "front_cam"). */
KORVO_API int kvAddCameraConfigA(KvHandle config, const char *name, const GUID *sourceConfig);
KORVO_API int kvAddCameraConfigW(KvHandle config, const char16_t *name, const GUID *sourceConfig);
/* Removes the camera configuration from the file; it stays listed until the file is reopened.
 * The A form answers KV_E_FAIL when the name cannot be converted. */
KORVO_API int kvDeleteCameraConfigA(KvHandle config, const char *name);
KORVO_API int kvDeleteCameraConfigW(KvHandle config, const char16_t *name);
KORVO_API int kvFindCameraConfigA(KvHandle config, const char *name, GUID *sourceConfig);
KORVO_API int kvFindCameraConfigW(KvHandle config, const char16_t *name, GUID *sourceConfig);
/* Returns an enumeration handle with the first entry delivered, or 0 for an empty list; close
 * it with kvCloseConfigEnum. `size` in characters (A: bytes). */
KORVO_API KvHandle kvGetFirstCameraConfigA(KvHandle config, char *name, int size, GUID *sourceConfig);
KORVO_API KvHandle kvGetFirstCameraConfigW(KvHandle config, char16_t *name, int size, GUID *sourceConfig);
/* -1 at the end of the list. */
KORVO_API int kvGetNextCameraConfigA(KvHandle enumeration, char *name, int size, GUID *sourceConfig);
KORVO_API int kvGetNextCameraConfigW(KvHandle enumeration, char16_t *name, int size, GUID *sourceConfig);
KORVO_API int kvCloseConfigEnum(KvHandle enumeration);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KORVO_KORVO_H */
