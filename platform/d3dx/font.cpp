/*
 * Draws text by letting Qt paint a string into an image, copying the coverage into a texture and
 * drawing that texture as a sprite. D3DXCreateFontA packs its arguments into a description, from
 * which the font object sets up one QFont. DrawTextA translates the format bits, measures the text
 * and asks TextTexture for a texture of the area needed. Finished textures stay in a list of at
 * most 64, latest used first, which OnLostDevice empties. Drawing needs a running QGuiApplication,
 * while making the font object does not.
 */
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <list>
#include <new>
#include <string>

#include "platform/d3dx/d3dx9sprite.h"
#include "platform/d3dx/d3dx9tex.h"
#include "platform/vcl/vclfont.h"

namespace {

// Where two alignment bits of one direction are set, centring wins over right or bottom. Word wrap
// is dropped when DT_SINGLELINE is also given.
int QtFlags(DWORD format) {
    int f = 0;
    f |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    f |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) f |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS) f |= Qt::TextExpandTabs;
    return f;
}

// font_ is settled in the constructor and not changed afterwards, so the cached textures need not
// record which font made them.
class FontImpl final : public ComObject<ID3DXFont> {
public:
    FontImpl(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc) : device_(device), desc_(desc) {
        font_.setFamily(vcl::SubstituteFontFamily(QString::fromLatin1(desc.FaceName)));
        // Weight 0 stands for FW_NORMAL; other weights are held to the range 100 to 900.
        font_.setWeight(QFont::Weight(std::clamp<int>(int(desc.Weight ? desc.Weight : FW_NORMAL), 100, 900)));
        font_.setItalic(desc.Italic != 0);
        font_.setHintingPreference(QFont::PreferNoHinting);
        font_.setStyleStrategy(QFont::NoFontMerging);
        int h = desc.Height == 0 ? 12 : std::abs(desc.Height);
        font_.setPixelSize(h);
        if (desc.Height > 0 && QGuiApplication::instance()) {
            // A positive height is the cell height (ascent and descent).
            QFontMetrics fm(font_);
            // Scales the size so that the whole cell comes to about h pixels: with h = 20 and a
            // measured height of 25, the size becomes 20 * 20 / 25 = 16.
            if (fm.height() > 0) font_.setPixelSize(std::max(1, h * h / fm.height()));
        }
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override {
        if (!device) return D3DERR_INVALIDCALL;
        *device = device_.copy();
        return S_OK;
    }
    HRESULT GetDescA(D3DXFONT_DESCA* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = desc_;
        return S_OK;
    }

    // Returns the text height in pixels, or 0 when nothing could be drawn. A caller's sprite must
    // already be between Begin and End.
    INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR color) override {
        // Qt lays out text only with a GUI application running.
        if (!text || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
        // A negative count takes the whole string; otherwise the shorter of count and the string's
        // length counts, so 10 with "abc" gives three characters. The text must end in a zero byte
        // in both cases.
        std::string s = count < 0 ? std::string(text) : std::string(text, std::strlen(text) < std::size_t(count)
                                                                             ? std::strlen(text)
                                                                             : std::size_t(count));
        QString qs = QString::fromLatin1(s.data(), qsizetype(s.size()));
        RECT r = rect ? *rect : RECT{0, 0, 0, 0};
        // An empty or inverted rectangle cannot clip, so it is treated like DT_NOCLIP.
        bool noClip = (format & DT_NOCLIP) || r.right <= r.left || r.bottom <= r.top;
        QFontMetrics fm(font_);
        int flags = QtFlags(format);
        int boxW = r.right - r.left, boxH = r.bottom - r.top;
        if (boxW <= 0 || boxH <= 0) {
            // No rectangle to place the text in: it starts at the corner.
            flags &= ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom | Qt::TextWordWrap);
            boxW = boxH = 0;
        }
        // 100000 stands for an open side. The alignment bits had to go first, or centred text
        // would be measured around the middle of that huge box and the area would grow with it.
        QRect bound = fm.boundingRect(QRect(0, 0, boxW > 0 ? boxW : 100000, boxH > 0 ? boxH : 100000), flags, qs);
        int textH = std::max(bound.height(), fm.height());
        // Measuring only: left and top stay, right and bottom move to fit the text, and nothing is
        // drawn.
        if (format & DT_CALCRECT) {
            if (rect) {
                rect->right = rect->left + bound.width();
                rect->bottom = rect->top + textH;
            }
            return textH;
        }
        if (qs.isEmpty()) return textH;
        // The area drawn: the rectangle, grown to the text when not clipped.
        int areaW = noClip ? std::max(boxW, bound.right() + 1) : boxW;
        // QRect's right() and bottom() name the last pixel inside, hence the + 1.
        int areaH = noClip ? std::max(boxH, std::max(bound.bottom() + 1, textH)) : boxH;
        areaW = std::clamp(areaW, 1, 4096);
        areaH = std::clamp(areaH, 1, 4096);
        ComPtr<IDirect3DTexture9> tex = TextTexture(qs, flags, areaW, areaH);
        if (!tex) return 0;
        ComPtr<ID3DXSprite> own;
        bool begin = !sprite;
        if (!sprite) {
            if (FAILED(D3DXCreateSprite(device_.get(), own.put()))) return 0;
            sprite = own.get();
        }
        if (begin && FAILED(sprite->Begin(D3DXSPRITE_ALPHABLEND))) return 0;
        // The texture's sides are rounded up to powers of two, so only the part holding the text
        // area is drawn.
        RECT src{0, 0, areaW, areaH};
        D3DXVECTOR3 pos(float(r.left), float(r.top), 0);
        HRESULT hr = sprite->Draw(tex.get(), &src, nullptr, &pos, color);
        // Our own Begin is paired with End even when Draw failed.
        if (begin) sprite->End();
        return SUCCEEDED(hr) ? textH : 0;
    }

    HRESULT PreloadTextA(const char*, INT) override { return S_OK; }
    HRESULT OnLostDevice() override {
        cache_.clear();
        return S_OK;
    }
    HRESULT OnResetDevice() override { return S_OK; }

private:
    // The first four fields are the cache key. Colour is not among them, because the texture is
    // white and gets its tint at the draw.
    struct Entry {
        QString text;
        int flags, w, h;
        ComPtr<IDirect3DTexture9> texture;
    };

    // White text with its coverage as alpha; the draw colour tints it.
    // Recently drawn texts keep their textures.
    ComPtr<IDirect3DTexture9> TextTexture(const QString& text, int flags, int w, int h) {
        for (auto it = cache_.begin(); it != cache_.end(); ++it)
            if (it->text == text && it->flags == flags && it->w == w && it->h == h) {
                // Moves the entry to the front without copying it, which keeps the list in order
                // of last use.
                cache_.splice(cache_.begin(), cache_, it);
                return cache_.front().texture;
            }
        // Rounds up to powers of two: an area of 100 x 20 gets a 128 x 32 texture.
        int tw = 1, th = 1;
        while (tw < w) tw <<= 1;
        while (th < h) th <<= 1;
        QImage img(tw, th, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // conversion below.
            QPainter p(&img);
            p.setFont(font_);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, w, h), flags, text);
        }
        img = img.convertToFormat(QImage::Format_ARGB32);
        ComPtr<IDirect3DTexture9> tex;
        if (FAILED(device_->CreateTexture(UINT(tw), UINT(th), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, tex.put(), nullptr)))
            return {};
        D3DLOCKED_RECT lr;
        if (FAILED(tex->LockRect(0, &lr, nullptr, 0))) return {};
        for (int y = 0; y < th; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
            auto* dst = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(lr.pBits) + std::ptrdiff_t(y) * lr.Pitch);
            // Fully transparent texels become white too, so that filtering at glyph edges does not
            // blend in black.
            for (int x = 0; x < tw; ++x) dst[x] = (src[x] & 0xFF000000u) | 0x00FFFFFFu;
        }
        tex->UnlockRect(0);
        cache_.push_front({text, flags, w, h, tex});
        // The last entry is the one unused for longest.
        if (cache_.size() > 64) cache_.pop_back();
        return tex;
    }

    ComPtr<IDirect3DDevice9> device_;
    D3DXFONT_DESCA desc_;
    QFont font_;
    std::list<Entry> cache_;
};

}  // namespace

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                        const char* faceName, ID3DXFont** font) {
    if (!device || !font) return D3DERR_INVALIDCALL;
    D3DXFONT_DESCA d{};
    d.Height = height;
    d.Width = width;
    d.Weight = weight;
    d.MipLevels = mipLevels;
    d.Italic = italic;
    d.CharSet = BYTE(charSet);
    d.OutputPrecision = BYTE(outputPrecision);
    d.Quality = BYTE(quality);
    d.PitchAndFamily = BYTE(pitchAndFamily);
    // d was zeroed and the copy stops one byte short, so a name that is too long is cut and still
    // ends in a zero.
    if (faceName) std::strncpy(d.FaceName, faceName, sizeof(d.FaceName) - 1);
    *font = new (std::nothrow) FontImpl(device, d);
    return *font ? S_OK : E_OUTOFMEMORY;
}
