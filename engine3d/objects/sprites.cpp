// Screen sprites with their cell animation, anchors and fade queue; screen
// texts painted into a texture of their own.
#include "engine3d/objects/sprites.h"

#include "engine3d/core/dxsprite.h"
#include "engine3d/core/engine.h"
#include "engine3d/core/resources.h"
#include "engine3d/core/texturebitmap.h"
#include "engine3d/objects/engineaccess.h"
#include "engine3d/objects/images.h"
#include "platform/base/pascal.h"

#include <QPainter>

#include <algorithm>

namespace {

// The picture's offset from its position by the anchor code.
D3DXVECTOR2 AnchorOffset(std::uint8_t anchor, float w, float h, const D3DXVECTOR2& keep) {
    // Each offset is taken from the unscaled cell size. For a cell of 64 by 32, code 9 gives (-64,
    // -32), which puts the bottom-right corner on the position. A code not listed hands back keep,
    // so the offset the caller had stays in force.
    switch (anchor) {
        case 1:
            return {-w / 2, -h / 2};
        case 2:
        case 13:
            return {-w / 2, 0};
        case 4:
            return {0, -h / 2};
        case 5:
            return {0, 0};
        case 6:
            return {0, -h};
        case 8:
            return {-w, -h / 2};
        case 9:
            return {-w, -h};
        case 10:
            return {-w, 0};
        case 12:
            return {-w / 2, -h};
        default:
            return keep;
    }
}

// The clock that fades are scheduled against. Without an engine it stands at 0, so a fade with a
// delay of 0 never passes the strict comparison in Update and stays queued.
double ClockSeconds() {
    return GameEngine ? GameEngine->GetFrameTime() : 0.0;
}

// The rectangle from the unscaled position and a size times the scale.
void ScreenRect(TRect2D& r, const D3DXVECTOR2& position, const D3DXVECTOR2& offset,
                const D3DXVECTOR2& scale, std::int32_t w, std::int32_t h) {
    r.MinX = position.x + offset.x;
    r.MinY = position.y + offset.y;
    // Only the size is rounded, before the corner is added: MinX 10.5 with a width of 50 at scale
    // 1.5 gives MaxX 85.5.
    r.MaxX = r.MinX + float(Round(double(w) * scale.x));
    r.MaxY = r.MinY + float(Round(double(h) * scale.y));
}

// TBitmap's transparent colour: the bottom-left pixel as a TColor, -1 for
// an empty picture.
std::int64_t TransparentColour(const QImage& bitmap) {
    if (bitmap.isNull() || bitmap.width() < 1 || bitmap.height() < 1) return -1;
    const QRgb c = bitmap.pixel(0, bitmap.height() - 1);
    // A TColor keeps red in the low byte, the reverse of QRgb: red 255, green 128, blue 0 becomes
    // 0x0080FF. The result is never negative, which leaves -1 free to mean no colour.
    return std::int64_t(qBlue(c)) << 16 | qGreen(c) << 8 | qRed(c);
}

}  // namespace

// ---- Sprite -------------------------------------------------------------------------------

TD3DSprite::TD3DSprite(std::int32_t index, const D3DXVECTOR2& position, const D3DXVECTOR2& scale,
                       std::uint8_t anchor, D3DCOLOR colour)
    : Scale(scale),
      Position(position),
      Colour(colour),
      Alpha(float(colour >> 24) * 0.003921569f),
      Anchor(anchor),
      Index(index) {
    // Update takes the direction of travel from this point, not from the current position, and
    // TScreenText::CheckDone measures the distance covered from it.
    Move.StartPoint = TD3DVector(position.x, position.y, 0);
}

TD3DSprite::~TD3DSprite() {
    FreeAnimations();
    Fades.clear();
}

std::int8_t TD3DSprite::AddAnimation(std::int32_t texture, std::uint8_t mode, std::int32_t speed,
                                     std::int32_t frameCount, std::int32_t columns,
                                     std::int32_t rows) {
    // Checked before anything is built, so a full sprite throws with its animations and cell size
    // unchanged.
    if (Animations.size() >= MaxImageAnimations) throw RangeError();
    auto a = std::make_unique<TAnimation>(
        CheckedNarrow<std::int16_t>(texture), CheckedNarrow<std::int16_t>(frameCount),
        CheckedNarrow<std::int16_t>(columns), CheckedNarrow<std::int16_t>(rows));
    a->SetMode(mode);
    a->SetSpeed(CheckedNarrow<std::int8_t>(speed));
    // The animation added last decides the cell size that the anchor offset is worked out from.
    CellWidth = a->CellWidth;
    CellHeight = a->CellHeight;
    Animations.push_back(std::move(a));
    // The scale itself is unchanged; the call is made to derive Offset again from the new cell
    // size, so it must follow the two assignments above.
    SetScale(Scale.x, Scale.y);
    return std::int8_t(Animations.size() - 1);
}

void TD3DSprite::SetAnimationBitmap(std::int32_t animation, QImage* bitmap) {
    // An index out of range is ignored here, whereas AddAnimation throws when the list is full.
    if (animation < 0 || std::size_t(animation) >= Animations.size() || !GameEngine) return;
    TAnimation& a = *Animations[std::size_t(animation)];
    GameEngine->UpdateTextureFromBitmap(bitmap, "", 0, false, std::int16_t(a.GetTexture()));
    a.RefreshSize();
}

void TD3DSprite::FreeAnimations() {
    Animations.clear();
}

// Besides storing the scale, this refreshes Offset and so must be called after each change of the
// cell size. The offset stays unscaled because the matrix in Draw scales position and offset
// together.
void TD3DSprite::SetScale(float x, float y) {
    Scale = D3DXVECTOR2{x, y};
    Offset = AnchorOffset(Anchor, float(CellWidth), float(CellHeight), Offset);
}

float TD3DSprite::GetAlpha() const {
    // The current opacity lives in the top byte of Colour, and fades change it there. The Alpha
    // member keeps the opacity given at creation. The factor is about 1/255, so a byte of 128
    // reads as roughly 0.502.
    return float(Colour >> 24) * 0.003921569f;
}

void TD3DSprite::SetAlphaByte(float alpha) {
    Colour = (Colour & 0x00FFFFFFu) | D3DCOLOR(ColorChannelByte(alpha)) << 24;
}

void TD3DSprite::SetAlpha(float alpha) {
    SetAlphaByte(alpha);
}

// Appends a fade to the queue; only the front one runs, and NextFade starts its successor.
// StartTime has two meanings: a clock time for the front fade, a bare delay for those waiting.
// With the clock at 12 and delays of 0.5 and 2, the first starts after 12.5 and the second 2
// seconds after the first has ended.
void TD3DSprite::AddFade(std::uint8_t endMode, float speed, float targetAlpha, float delay) {
    TFadeStep f;
    f.StartTime = delay;
    f.Alpha = GetAlpha();
    if (Fades.empty()) f.StartTime = ClockSeconds() + delay;
    f.TargetAlpha = targetAlpha;
    f.Speed = speed;
    f.EndMode = endMode;
    // Callers may give the speed without minding its sign: going from opacity 1 to 0 at speed 2 is
    // stored as -2. Update relies on the sign both to move the opacity and to tell when the target
    // is reached.
    if ((f.Alpha > targetAlpha && speed > 0) || (f.Alpha < targetAlpha && speed < 0))
        f.Speed = -speed;
    Fades.push_back(f);
}

void TD3DSprite::SetFadeSpeed(float speed) {
    if (!Fades.empty()) Fades.front().Speed = speed;
}

void TD3DSprite::ClearFades(std::int32_t index) {
    if (index == -1) Fades.clear();
}

void TD3DSprite::FadeOut() {
    // Emptying the queue first makes the new fade the front one, so it starts at once instead of
    // waiting its turn.
    Fades.clear();
    AddFade(0, 2.0f, 0.0f, 0.0f);
}

// Ends the front fade and starts the next. The queue must not be empty. The end mode is copied
// before the erase destroys its step, and it counts only when no fade follows: a nonzero one then
// marks the sprite as done.
void TD3DSprite::NextFade() {
    const std::uint8_t endMode = Fades.front().EndMode;
    Fades.erase(Fades.begin());
    if (!Fades.empty()) {
        TFadeStep& next = Fades.front();
        // The opacity noted when the fade was queued may be out of date by now, so it is read
        // again.
        next.Alpha = GetAlpha();
        next.StartTime = ClockSeconds() + next.StartTime;  // it held its delay
    } else if (endMode != 0) {
        Done = true;
    }
}

void TD3DSprite::Update() {
    if (CurrentAnimation >= 0 && std::size_t(CurrentAnimation) < Animations.size())
        Animations[std::size_t(CurrentAnimation)]->Update();
    // Taken from the engine only while it is 0; a step already set is kept for the later updates.
    if (TimeStep == 0 && GameEngine) TimeStep = GameEngine->SmoothFrameTime;
    if (Move.Moving) {
        // The step uses the speed from before the acceleration: speed 100, acceleration 50 and a
        // time step of 0.02 move the sprite by 2, and the next update starts from speed 101.
        const float step = Move.Speed * float(TimeStep);
        Move.Speed += Move.Acceleration * float(TimeStep);
        // Since it runs from start to target, the direction does not turn round once the sprite
        // has passed the target. Nothing in this method ends the move.
        Move.Direction = VecNormalize(Move.Target - Move.StartPoint);
        Position.x += Move.Direction.x * step;
        Position.y += Move.Direction.y * step;
    }
    if (ScaleAnimation.On) {
        // The step is added once per update, whatever time has passed, and equally to both axes.
        SetScale(Scale.x + ScaleAnimation.Step, Scale.y + ScaleAnimation.Step);
        // One axis reaching its limit ends the animation for both. The scale stays where the last
        // step left it and is not set back to the limit.
        const bool reached =
            ScaleAnimation.Growing
                ? Scale.x >= ScaleAnimation.Limit[0] || Scale.y >= ScaleAnimation.Limit[1]
                : Scale.x <= ScaleAnimation.Limit[0] || Scale.y <= ScaleAnimation.Limit[1];
        if (reached) ScaleAnimation.On = false;
    }
    if (!Fades.empty() && ClockSeconds() > Fades.front().StartTime) {
        TFadeStep& f = Fades.front();
        const double dt = GameEngine ? GameEngine->FrameTime : 0.0;
        // The clamp lets a large step end cleanly: 0.03 at speed -2 over 0.02 would give -0.01 and
        // becomes 0, which meets a target of 0.
        f.Alpha = std::clamp(f.Alpha + double(f.Speed) * dt, 0.0, 1.0);
        SetAlphaByte(float(f.Alpha));
        // True once the target is reached or passed, within a small tolerance for rounding. A
        // speed of 0 fits neither case, so such a fade holds the queue until its speed is changed
        // or the queue is cleared. NextFade erases the step f refers to, so f must not be used
        // after it.
        if ((f.Speed > 0 && f.TargetAlpha - f.Alpha < 0.000001) ||
            (f.Speed < 0 && f.Alpha - f.TargetAlpha < 0.000001))
            NextFade();
    }
}

// Draws one picture, chosen in this order: the texture index if it is not negative, then the
// texture passed in, then the current cell of the current animation. A hidden sprite returns
// before the index is checked, so a bad index throws only while the sprite is visible.
void TD3DSprite::Draw(std::int32_t textureIndex, IDirect3DTexture9* texture) {
    if (!Visible) return;
    if (textureIndex >= 0 &&
        (!GameEngine || std::size_t(textureIndex) >= GameEngine->Textures.size()))
        throw RangeError();
    const D3DXVECTOR3 p(Position.x + Offset.x, Position.y + Offset.y, 0);
    IDirect3DDevice9* device = EngineDevice();
    DWORD lighting = FALSE;
    if (device) {
        device->GetRenderState(D3DRS_LIGHTING, &lighting);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
    TDXSprite* holder = GameEngine ? GameEngine->SpriteHolder : nullptr;
    IDirect3DTexture9* picture = nullptr;
    RECT cell{};
    // Stays null for a texture passed by index or pointer; only an animation narrows the drawing
    // to one cell.
    const RECT* source = nullptr;
    if (textureIndex >= 0) {
        picture = EngineTexture(textureIndex);
    } else if (texture) {
        picture = texture;
    } else if (CurrentAnimation >= 0 && std::size_t(CurrentAnimation) < Animations.size()) {
        const TAnimation& a = *Animations[std::size_t(CurrentAnimation)];
        picture = EngineTexture(a.GetTexture());
        a.GetCellRect(cell);
        source = &cell;
    }
    if (holder && picture) {
        // The transform scales the placement too.
        D3DXMATRIX scaling;
        D3DXMatrixScaling(&scaling, Scale.x, Scale.y, 1);
        holder->SetTransform(scaling);
        const D3DXVECTOR3 centre(Center.x, Center.y, Center.z);
        holder->DrawTexture(picture, source, &centre, &p, Colour);
    }
    if (device) device->SetRenderState(D3DRS_LIGHTING, lighting);
    // Reached even when no picture was found, but not for a hidden sprite, which has already
    // returned.
    CheckDone();
}

void TD3DSprite::GetScreenRect(TRect2D& r) const {
    // Width and height are each the largest over the animations, so the size does not change when
    // another animation becomes current.
    std::int32_t w = 0, h = 0;
    for (const auto& a : Animations) {
        w = std::max(w, a->CellWidth);
        h = std::max(h, a->CellHeight);
    }
    ScreenRect(r, Position, Offset, Scale, w, h);
}

// ---- Screen text --------------------------------------------------------------------------

TScreenText::TScreenText(std::int32_t index, const D3DXVECTOR2& position, std::uint8_t anchor,
                         D3DCOLOR colour)
    : TD3DSprite(index, position, D3DXVECTOR2{1.0f, 1.0f}, anchor, colour) {}

TScreenText::~TScreenText() {
    // Index -1 takes no new reference and only gives back the one held.
    HoldTexture(-1, false);
}

// Keeps one reference of the texture the text shows, so that the cache
// frees a text's texture once no text shows it.
void TScreenText::HoldTexture(std::int32_t index, bool referenced) {
    // Showing the same texture again must not change its count, as one text holds just one
    // reference.
    if (index == HeldTexture) return;
    if (GameEngine && index >= 0 && referenced &&
        TEngine::IsValidSlot(&GameEngine->Textures, index))
        GameEngine->Textures[std::size_t(index)]->AddRef();
    if (GameEngine && HeldTexture >= 0) GameEngine->ReleaseResource(13, HeldTexture);
    HeldTexture = index;
}

void TScreenText::SetText(const std::string& text, const TTextPicture* picture,
                          const TTextInfo* info) {
    // The same text is not painted twice. A different picture alone does not force a repaint;
    // passing info does.
    if (text == TextInfo.Text && TextInfo.TextureIndex != -1 && !info) return;
    // Read before info replaces TextInfo, which would overwrite the index of the texture now
    // shown.
    const std::int32_t previous = TextInfo.TextureIndex;
    if (info) TextInfo = *info;
    TextInfo.Text = text;
    if (!GameEngine) return;
    QImage bitmap;
    GameEngine->MakeTextBitmap(TextInfo, bitmap, -1, -1);
    if (picture && picture->Picture && !picture->Picture->isNull()) {
        // The text's own background becomes the fill around the joined picture, so both share one
        // colour; black stands in when the text bitmap is empty.
        const std::int64_t fill = TransparentColour(bitmap);
        const QRgb rgb = fill < 0 ? qRgb(0, 0, 0)
                                  : qRgb(int(fill & 0xFF), int(fill >> 8 & 0xFF), int(fill >> 16));
        bitmap = JoinTextPicture(bitmap, *picture->Picture, picture->Placement, rgb);
    }
    // Taken again after joining, because the bottom-left pixel may now belong to the picture.
    const std::int64_t key = TransparentColour(bitmap);
    if (key < 0) throw RangeError();
    // The sprite's index keeps equal texts of different sprites apart: "Hi" on sprite 3 is named
    // "HiTxtIdx:3".
    const std::string name = text + "TxtIdx:" + std::to_string(Index);
    // Must be worked out before the texture is created, as the name could be found afterwards in
    // any case. It tells HoldTexture whether to add a reference of its own to a texture that
    // already existed.
    const bool shared = TEngine::IsValidSlot(&GameEngine->Textures, previous) ||
                        GameEngine->FindResource(&GameEngine->Textures, name) >= 0;
    const std::int32_t texture = GameEngine->CreateTextureFromBitmap(
        &bitmap, name, true, TColor(key), true, Anchor, previous);
    TextInfo.TextureIndex = CheckedNarrow<std::int16_t>(texture);
    HoldTexture(texture, shared);
    SetAlphaByte(Alpha);  // a new text shows at its creation opacity again
    // The size of the painted bitmap, kept apart from the cell size because GetScreenRect reports
    // the text's extent from it.
    TextWidth = bitmap.width();
    TextHeight = bitmap.height();
    if (texture < 0) return;  // no texture to show
    // The first text needs an animation for Draw to show: a single still cell covering the
    // texture. Later texts reuse it and only exchange its texture.
    if (Animations.empty()) AddAnimation(texture, AnimStill, 1, 1, 1, 1);
    for (auto& a : Animations) {
        a->SetTexture(std::int16_t(texture));
        a->RefreshSize();
        CellWidth = a->CellWidth;
        CellHeight = a->CellHeight;
    }
    // The new text may differ in size, so the anchor offset is derived again.
    SetScale(Scale.x, Scale.y);
}

void TScreenText::CheckDone() {
    // A text at opacity 0 with a fade still queued is kept, since that fade may bring it back.
    if ((Colour >> 24) == 0 && Fades.empty()) Done = true;
    if (Move.Moving) {
        const TD3DVector at(Position.x, Position.y, 0);
        // The second test catches a step that jumps over the 5 unit zone: from 0 towards 100, a
        // move from 90 to 120 ends 20 past the target, but 120 from the start exceeds 100.
        if (VecLength(at - Move.Target) <= 5.0f ||
            VecLength(at - Move.StartPoint) > VecLength(Move.Target - Move.StartPoint))
            Done = true;
    }
}

void TScreenText::GetScreenRect(TRect2D& r) const {
    ScreenRect(r, Position, Offset, Scale, TextWidth, TextHeight);
}

// The picture keeps its corner or edge: top-left on the left and above,
// centred vertically on the right, horizontally below; the text is centred
// across only with the picture left or above.
QImage JoinTextPicture(const QImage& text, const QImage& picture, std::uint8_t placement, QRgb fill,
                       QPoint* textAt, QPoint* pictureAt) {
    const int wt = text.width(), ht = text.height(), wp = picture.width(), hp = picture.height();
    int w = 0, h = 0;
    // Both points start at (0, 0), so each case sets only the one that moves. A text of 100 by 20
    // with a picture of 32 by 32 at placement 4 gives 132 by 32 with the text at (32, 6); by
    // default it gives 100 by 52 with the picture at (34, 20).
    QPoint t, p;
    switch (placement) {
        case 4:
            w = wp + wt;
            h = std::max(hp, ht);
            t = QPoint(wp, (h - ht) / 2);
            break;
        case 8:
            w = wt + wp;
            h = std::max(ht, hp);
            p = QPoint(wt, (h - hp) / 2);
            break;
        case 13:
            w = std::max(wp, wt);
            h = hp + ht;
            t = QPoint((w - wt) / 2, hp);
            break;
        default:
            w = std::max(wt, wp);
            h = ht + hp;
            p = QPoint((w - wp) / 2, ht);
            break;
    }
    QImage joined(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the areas that neither image covers must be filled.
    joined.fill(fill);
    // Grown to a power of two, the joined picture keeps the text's background.
    SetBrushColor(joined, TColor(qBlue(fill) << 16 | qGreen(fill) << 8 | qRed(fill)));
    {
        // The inner block ends the painter before the image it paints on is returned.
        QPainter painter(&joined);
        painter.drawImage(t, text);
        painter.drawImage(p, picture);
    }
    // Both positions are optional; a null pointer skips that result.
    if (textAt) *textAt = t;
    if (pictureAt) *pictureAt = p;
    return joined;
}
