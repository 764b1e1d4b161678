// The model record: everything known about one monitor model, 1253 bytes, which is
// also the model file byte for byte (little-endian, no padding).
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One timing mode, 13 bytes.
struct Mode_Save {
    uint8_t Address[2];   // [0] ADDR_H, [1] ADDR_L
    float Frequency[2];   // [0] horizontal kHz, [1] vertical Hz
    int8_t Polarity;      // bit 0 horizontal positive, bit 1 vertical positive
    int8_t Fac_Usr;       // non-zero factory mode, 0 user mode
    int8_t Work;          // non-zero the mode is working
};

// The 128-byte EDID block; byte 127 is its check byte.
struct DDC {
    int8_t DATA[128];
};

// Timing modes in a model.
constexpr int kModeCount = 30;

struct SFD {
    int16_t Cal_Mnt[kModeCount][6];        // default geometry per mode: H_POSI H_SIZE V_POSI V_SIZE PCC T/Z
    uint8_t ADJ_Data[3][40];       // per item: [0] command code, [1] MAXMSB, [2] maximum
    uint8_t Sys_Data[15][3];       // carried unchanged
    Mode_Save MData[kModeCount];   // timing modes
    DDC DDC_Data;                  // EDID
    uint8_t Color_Data[15][2];     // [row][0] DRIVE, [row][1] BIAS
    uint8_t MANUFAC_Data[8][2];    // manufacture ID: column 0 vendor part, column 1 model part
    uint8_t QXSYNC_Data[3][22];    // deflection controller registers: ADDR, MAX, DEFAULT
    uint8_t QX_Data[2];            // sub-address and data kept by direct chip control
    uint8_t Video_Data[3][22];     // video pre-amplifier registers: ADDR, MAX, DEFAULT
    uint8_t SaveADJData[30];       // stored value of each adjustment item
};

#pragma pack(pop)

static_assert(sizeof(Mode_Save) == 13);
static_assert(sizeof(DDC) == 128);
static_assert(sizeof(SFD) == 1253);
static_assert(offsetof(SFD, Cal_Mnt) == 0);
static_assert(offsetof(SFD, ADJ_Data) == 360);
static_assert(offsetof(SFD, Sys_Data) == 480);
static_assert(offsetof(SFD, MData) == 525);
static_assert(offsetof(SFD, DDC_Data) == 915);
static_assert(offsetof(SFD, Color_Data) == 1043);
static_assert(offsetof(SFD, MANUFAC_Data) == 1073);
static_assert(offsetof(SFD, QXSYNC_Data) == 1089);
static_assert(offsetof(SFD, QX_Data) == 1155);
static_assert(offsetof(SFD, Video_Data) == 1157);
static_assert(offsetof(SFD, SaveADJData) == 1223);
static_assert(offsetof(Mode_Save, Frequency) == 2);
static_assert(offsetof(Mode_Save, Polarity) == 10);
static_assert(offsetof(Mode_Save, Fac_Usr) == 11);
static_assert(offsetof(Mode_Save, Work) == 12);
static_assert(sizeof(float) == 4);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the model file is little-endian");

// The model being worked on; all zero at program start.
extern SFD FDATA;
