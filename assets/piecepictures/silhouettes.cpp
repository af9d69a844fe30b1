/*
 * Draws flat creature silhouettes and shades them as if they were embossed. A class and kind
 * choose a function that joins simple shapes into one outline in a 100 x 100 box. CreatureCell
 * paints that outline as a mask at four samples per pixel each way, measures how deep each sample
 * lies inside, turns the depth into a rounded height and lights the slopes. Resolve then reduces
 * the samples to hard-edged pixels, and CreatureRow sets the six kinds of one side next to each
 * other.
 */
#include "assets/piecepictures/silhouettes.h"

#include "assets/common/vecmath.h"
#include "assets/piecepictures/cells.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace assets::pictures {

namespace {

// A silhouette built from simple shapes in a 100 x 100 box (y down, the
// ground at about 95).
class Shape {
public:
    // Takes a centre and two radii, not a bounding box. Like the other shape calls it returns the
    // object, so calls chain and apply from left to right.
    Shape& E(double cx, double cy, double rx, double ry) {
        QPainterPath p;
        p.addEllipse(QPointF(cx, cy), rx, ry);
        return Add(p);
    }
    // x and y are the top left corner and r is in box units. A radius of half the height gives
    // fully round ends, as in the war machine's track: height 22, radius 11.
    Shape& R(double x, double y, double w, double h, double r) {
        QPainterPath p;
        p.addRoundedRect(QRectF(x, y, w, h), r, r);
        return Add(p);
    }
    Shape& P(std::initializer_list<QPointF> pts) {
        QPainterPath p;
        p.addPolygon(QPolygonF(QList<QPointF>(pts)));
        // addPolygon leaves the outline open; closing it joins the last point to the first, so
        // callers need not repeat that point.
        p.closeSubpath();
        return Add(p);
    }
    // A limb: a thick line with round ends.
    Shape& L(double x1, double y1, double x2, double y2, double w) {
        QPainterPath line(QPointF(x1, y1));
        line.lineTo(x2, y2);
        QPainterPathStroker stroker;
        stroker.setWidth(w);
        // Round caps reach half the width past both end points: a line of width 3 ending at y = 92
        // goes down to 93.5.
        stroker.setCapStyle(Qt::RoundCap);
        // createStroke returns the outline of the thick line as an area, which can then be united
        // with the other shapes; a bare line has no area.
        return Add(stroker.createStroke(line));
    }
    // A curved limb through a control point.
    Shape& C(double x1, double y1, double cx, double cy, double x2, double y2, double w) {
        QPainterPath line(QPointF(x1, y1));
        line.quadTo(cx, cy, x2, y2);
        QPainterPathStroker stroker;
        stroker.setWidth(w);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        return Add(stroker.createStroke(line));
    }
    // A hole cut through the silhouette.
    Shape& Cut(const QPainterPath& p) {
        // Removes only what has been added so far. A shape added later would fill the hole again,
        // so the figures below make their cuts last.
        path_ = path_.subtracted(p);
        return *this;
    }
    const QPainterPath& Path() const { return path_; }

private:
    Shape& Add(const QPainterPath& p) {
        // Uniting matters because a painter path fills by the odd-even rule by default: if
        // overlapping shapes were merely appended, their overlap would turn into a hole.
        path_ = path_.isEmpty() ? p : path_.united(p);
        return *this;
    }
    QPainterPath path_;
};

// A separate path to pass to Cut, where Shape::E would add the ellipse to the figure.
QPainterPath Ellipse(double cx, double cy, double rx, double ry) {
    QPainterPath p;
    p.addEllipse(QPointF(cx, cy), rx, ry);
    return p;
}

// A low base the figure stands on.
Shape& Ground(Shape& s) {
    // Covers x 26 to 74 and y 88.5 to 97.5. Feet and hems that end near y = 92 run into it and
    // become one outline with it.
    return s.E(50, 93, 24, 4.5);
}

// Kinds are 0 to 5 and the default takes the last one, so any other number gives that figure too.
// The path is returned by value, copied before the local Shape goes away.
QPainterPath Fantasy(int kind) {
    Shape s;
    Ground(s);
    switch (kind) {
        case 0:  // goblin with a spear
            s.E(45, 40, 10, 9).P({{37, 38}, {21, 30}, {38, 45}}).P({{53, 38}, {68, 30}, {52, 45}});
            s.E(46, 61, 12, 15).L(42, 72, 37, 91, 6.5).L(51, 72, 56, 91, 6.5).L(56, 54, 66, 62, 5);
            s.L(68, 22, 68, 92, 3).P({{68, 10}, {63, 24}, {73, 24}});
            break;
        case 1:  // ogre with a club
            s.E(50, 20, 9, 9).E(50, 48, 24, 21).R(33, 62, 13, 30, 5).R(54, 62, 13, 30, 5);
            // The club's curve starts at (82, 62), exactly where the arm ends, so hand and club
            // stay connected if both are moved together.
            s.L(28, 40, 20, 64, 8)
                .L(72, 40, 82, 62, 8)
                .C(82, 62, 90, 72, 86, 84, 9)
                .E(86, 80, 7, 10);
            break;
        case 2:  // hooded monk with a staff
            s.P({{50, 8}, {36, 26}, {40, 36}, {60, 36}, {64, 26}}).E(50, 26, 12, 12);
            s.P({{38, 32}, {62, 32}, {71, 92}, {29, 92}})
                .L(60, 46, 72, 54, 7)
                .L(74, 10, 74, 93, 3.5)
                .E(74, 10, 4.5, 4.5);
            break;
        case 3:  // centaur with a spear
            // The legs start inside the body's ellipse, so the union leaves no gap between them
            // and the body.
            s.E(56, 60, 25, 11)
                .L(37, 66, 33, 92, 5)
                .L(45, 68, 45, 92, 5)
                .L(68, 68, 70, 92, 5)
                .L(77, 64, 81, 92, 5);
            s.C(80, 56, 94, 58, 92, 76, 4.5)
                .R(29, 30, 13, 32, 5)
                .E(35, 22, 7, 8)
                .L(31, 38, 18, 46, 4.5);
            s.L(16, 6, 20, 70, 2.5).P({{15, 0}, {12, 12}, {20, 11}});
            break;
        case 4:  // three-headed hydra
            // Each neck starts in the body and ends inside its head. The outer necks, heads and
            // jaws mirror each other about x = 50, so a change on one side needs its twin: x = 12
            // pairs with 88.
            s.E(50, 80, 28, 12)
                .C(40, 74, 24, 58, 26, 30, 8)
                .C(50, 74, 52, 46, 50, 20, 8)
                .C(60, 74, 76, 58, 74, 30, 8);
            s.E(22, 27, 9, 6)
                .E(50, 17, 9, 6)
                .E(78, 27, 9, 6)
                .P({{12, 26}, {20, 32}, {14, 32}})
                .P({{88, 26}, {80, 32}, {86, 32}});
            break;
        default:  // crowned wraith in a torn robe
            s.E(50, 28, 12, 13)
                .P({{37, 20}, {40, 6}, {45, 15}, {50, 3}, {55, 15}, {60, 6}, {63, 20}});
            // The hem zigzags between about y = 80 and y = 93. Its middle points dip into the
            // base, which ties the figure to the ground.
            s.P({{36, 34},
                 {64, 34},
                 {78, 80},
                 {70, 88},
                 {64, 80},
                 {58, 93},
                 {50, 84},
                 {42, 93},
                 {36, 80},
                 {30, 88},
                 {22, 80}});
            s.C(38, 42, 26, 46, 16, 60, 6).C(62, 42, 74, 46, 84, 60, 6);
            break;
    }
    return s.Path();
}

QPainterPath Medieval(int kind) {
    Shape s;
    Ground(s);
    switch (kind) {
        case 0:  // foot soldier with shield and spear
            // The legs leave a gap from x = 49 to 51. At size 64 that is 1.28 pixels, which leaves
            // pixel columns 31 and 32 each less than half covered, so both turn into key colour
            // and the legs stay apart.
            s.E(50, 20, 9, 9)
                .R(38, 19, 24, 4, 2)
                .R(40, 28, 20, 34, 5)
                .R(41, 60, 8, 32, 3)
                .R(51, 60, 8, 32, 3);
            s.E(35, 48, 11, 15).L(66, 10, 66, 93, 3).P({{66, 2}, {62, 13}, {70, 13}});
            break;
        case 1:  // siege tower
            // The three battlements reach down to y = 34, two units into the body that starts at
            // 32, so they unite with it. The 7 units between them are about 4.5 pixels at size 64.
            s.R(28, 32, 44, 62, 2).R(25, 18, 12, 16, 1).R(44, 18, 12, 16, 1).R(63, 18, 12, 16, 1);
            {
                QPainterPath door;
                // The radius is half the door's width, which makes its top and bottom half
                // circles.
                door.addRoundedRect(QRectF(43, 66, 14, 24), 7, 7);
                s.Cut(door);
            }
            break;
        case 2:  // wizard with a pointed hat and an orb staff
            s.P({{54, 2}, {36, 30}, {64, 30}})
                .E(50, 30, 19, 4)
                .E(50, 37, 7, 7)
                .P({{43, 39}, {57, 39}, {50, 58}});
            s.P({{38, 42}, {62, 42}, {70, 93}, {30, 93}}).L(77, 16, 77, 93, 3.5).E(77, 13, 6, 6);
            break;
        // The points run from the base up the back, over the head to the muzzle at the far left,
        // then under the jaw and down the chest. Closing the polygon draws the straight bottom
        // edge at y = 92.
        case 3:  // a knight's horse, the 3D knight's side outline, with ear and plume
            s.P({{72, 92},     {73.3, 81.2}, {73.3, 68.6}, {72, 56},     {69.3, 43.4}, {65.2, 32.6},
                 {60.3, 23.6}, {55.8, 17.3}, {51.3, 13.7}, {45.9, 12.3}, {40.5, 14.6}, {35.1, 20},
                 {30.1, 28.1}, {26.1, 36.2}, {22.9, 43.4}, {20.7, 49.2}, {20.2, 53.3}, {21.6, 56.4},
                 {24.8, 58.2}, {29.2, 58.7}, {34.6, 56.4}, {39.6, 52.4}, {43.2, 49.7}, {45.5, 51.5},
                 {45, 56},     {42.3, 62.3}, {39.6, 70.4}, {38.7, 79.4}, {40, 87.5},   {41.4, 92}});
            s.P({{51.3, 16.4}, {50.4, 4.7}, {46.8, 14.6}})
                .C(56, 16, 74, 8, 84, 24, 5)
                .C(62, 24, 80, 22, 82, 40, 4);
            s.Cut(Ellipse(38.7, 27.2, 2.6, 2.6));
            break;
        case 4:  // angel with wings and a halo
            s.P({{48, 36}, {12, 12}, {18, 34}, {8, 46}, {44, 56}})
                .P({{52, 36}, {88, 12}, {82, 34}, {92, 46}, {56, 56}});
            // The halo is an ellipse with a smaller one cut out of it, leaving a ring 3.5 units
            // wide at the sides and 1.9 at top and bottom.
            s.P({{42, 30}, {58, 30}, {66, 93}, {34, 93}})
                .E(50, 22, 7, 8)
                .E(50, 9, 10, 3.5)
                .Cut(Ellipse(50, 9, 6.5, 1.6));
            break;
        default:  // crowned king with a cape and sceptre
            s.P({{38, 20}, {40, 5}, {45, 13}, {50, 2}, {55, 13}, {60, 5}, {62, 20}})
                .E(50, 28, 9, 9);
            s.P({{34, 36}, {66, 36}, {79, 93}, {21, 93}}).L(76, 30, 76, 72, 3).E(76, 27, 4.5, 4.5);
            break;
    }
    return s.Path();
}

QPainterPath SciFi(int kind) {
    Shape s;
    Ground(s);
    switch (kind) {
        case 0:  // dome droid on two legs
            // Each leg ends at y = 88, inside a foot that covers 86 to 93. The second foot, at x =
            // 67 to 85, mirrors the first at 15 to 33.
            s.E(50, 38, 16, 14)
                .R(34, 38, 32, 30, 4)
                .L(30, 44, 25, 88, 7)
                .L(70, 44, 75, 88, 7)
                .R(15, 86, 18, 7, 2);
            s.R(67, 86, 18, 7, 2).Cut(Ellipse(55, 33, 4, 4));
            break;
        case 1:  // tracked war machine
            s.R(12, 70, 76, 22, 11).R(22, 48, 56, 26, 5).R(32, 32, 34, 20, 6).R(60, 37, 34, 7, 3);
            // Wheel holes at x = 22, 36, 50, 64 and 78, halfway up the track. With radius 4 they
            // leave 6 units of track between neighbours.
            for (int i = 0; i < 5; ++i) s.Cut(Ellipse(22 + i * 14, 81, 4, 4));
            break;
        case 2:  // hovering storm craft
            s.E(50, 54, 36, 10)
                .E(50, 44, 13, 11)
                .P({{20, 54}, {10, 40}, {28, 48}})
                .P({{80, 54}, {90, 40}, {72, 48}});
            // The wedge starts inside the hull and its tip at y = 90 enters the base, so hull and
            // ground form one connected silhouette.
            s.P({{42, 62}, {58, 62}, {50, 90}}).Cut(Ellipse(50, 42, 6, 4));
            break;
        case 3:  // walker with a gun
            s.E(48, 38, 20, 12)
                .L(34, 44, 18, 90, 5.5)
                .L(62, 44, 78, 90, 5.5)
                .L(42, 48, 38, 90, 4.5)
                .L(54, 48, 60, 90, 4.5);
            // The gun starts at x = 58, within the body, and points right to x = 92.
            s.R(58, 28, 34, 7, 3).E(40, 26, 8, 7);
            break;
        case 4:  // mechanical spider
            s.E(50, 58, 18, 12).E(50, 42, 11, 9);
            for (int i = 0; i < 4; ++i) {
                // Each further pair starts 5 units lower and reaches 4 units wider. For i = 0 the
                // left leg goes from (40, 50) by way of (20, 30) to (16, 92); for i = 3 its foot
                // is at x = 4, still inside the box. The right leg mirrors it about x = 50.
                const double y = 50 + i * 5, spread = 20 + i * 4;
                s.C(40, y, 50 - spread - 10, y - 20, 50 - spread - 14, 92, 3.5)
                    .C(60, y, 50 + spread + 10, y - 20, 50 + spread + 14, 92, 3.5);
            }
            break;
        default:  // the great robot
            s.R(40, 8, 20, 16, 4)
                .L(50, 8, 50, 0, 2.5)
                .R(27, 26, 46, 34, 6)
                .R(13, 28, 12, 36, 5)
                .R(75, 28, 12, 36, 5);
            s.R(32, 58, 15, 34, 4)
                .R(53, 58, 15, 34, 4)
                .Cut(Ellipse(45, 15, 2.5, 2.5))
                .Cut(Ellipse(55, 15, 2.5, 2.5));
            break;
    }
    return s.Path();
}

QPainterPath Horror(int kind) {
    Shape s;
    Ground(s);
    switch (kind) {
        case 0:  // demon pig
            s.E(54, 62, 22, 17)
                .E(38, 40, 14, 12)
                .R(20, 38, 12, 10, 4)
                .P({{32, 30}, {30, 16}, {40, 28}})
                .P({{44, 30}, {50, 16}, {50, 32}});
            s.L(40, 72, 36, 91, 7)
                .L(66, 72, 70, 91, 7)
                .C(76, 56, 88, 50, 86, 40, 3)
                .Cut(Ellipse(24, 43, 1.8, 2));
            break;
        case 1:  // zombie, arms forward
            // At the hands the arms are about 10 units apart but only 6.5 thick, so a slit stays
            // open between them.
            s.E(44, 20, 9, 10)
                .P({{36, 30}, {56, 30}, {58, 62}, {38, 62}})
                .L(50, 36, 80, 42, 6.5)
                .L(48, 44, 78, 52, 6.5);
            s.L(43, 62, 36, 92, 7.5).L(53, 62, 60, 92, 7.5);
            break;
        case 2:  // skeleton with a scythe
            s.E(50, 18, 9, 10)
                .E(50, 44, 12, 13)
                .L(50, 28, 50, 66, 3.5)
                .E(50, 66, 11, 5)
                .L(44, 68, 40, 92, 3.5)
                .L(56, 68, 60, 92, 3.5);
            s.L(40, 34, 28, 56, 3)
                .L(60, 34, 72, 52, 3)
                .L(74, 8, 74, 93, 3)
                .C(74, 8, 56, 4, 44, 14, 4);
            s.Cut(Ellipse(46, 17, 2.6, 3)).Cut(Ellipse(54, 17, 2.6, 3));
            // Slits at y = 38, 44 and 50 reach 8 units to each side, less than the chest's width
            // there, so the ribs remain joined at the edges.
            for (int i = 0; i < 3; ++i) s.Cut(Ellipse(50, 38 + i * 6, 8, 1.3));
            break;
        case 3:  // winged succubus
            s.P({{46, 34}, {10, 10}, {14, 30}, {4, 44}, {18, 44}, {14, 58}, {44, 50}});
            s.P({{54, 34}, {90, 10}, {86, 30}, {96, 44}, {82, 44}, {86, 58}, {56, 50}});
            s.E(50, 20, 7, 8).P({{45, 15}, {40, 4}, {48, 12}}).P({{55, 15}, {60, 4}, {52, 12}});
            // The point at (50, 64) is the notch between the legs, which run down to y = 92 on
            // either side of it.
            s.P({{44, 28},
                 {56, 28},
                 {58, 56},
                 {62, 92},
                 {52, 92},
                 {50, 64},
                 {48, 92},
                 {38, 92},
                 {42, 56}});
            break;
        case 4:  // witch on a broom
            s.P({{60, 2}, {40, 26}, {62, 26}}).E(50, 27, 18, 4).E(50, 33, 7, 7);
            s.P({{40, 38}, {60, 38}, {68, 80}, {32, 80}})
                .L(14, 82, 86, 62, 3.5)
                .P({{10, 76}, {24, 76}, {26, 88}, {8, 92}});
            break;
        default:  // horned devil with a trident
            s.E(50, 26, 10, 11).P({{42, 20}, {32, 2}, {46, 16}}).P({{58, 20}, {68, 2}, {54, 16}});
            s.P({{40, 36}, {8, 18}, {12, 40}, {4, 54}, {38, 56}})
                .P({{60, 36}, {92, 18}, {88, 40}, {96, 54}, {62, 56}});
            s.P({{38, 36}, {62, 36}, {66, 70}, {58, 92}, {42, 92}, {34, 70}}).L(82, 10, 82, 93, 3);
            // Two outer prongs stand on a crossbar at y = 16. The middle prong, from y = 2 to 12,
            // overlaps the top of the shaft, which begins at 10.
            s.L(74, 4, 74, 16, 3).L(90, 4, 90, 16, 3).L(74, 16, 90, 16, 3).L(82, 2, 82, 12, 3);
            break;
    }
    return s.Path();
}

// The default serves class 12 and every number not listed. ColourOf splits the classes in the same
// way, so a new class has to be added to both.
QPainterPath CreaturePath(int cls, int kind) {
    switch (cls) {
        case 9:
            return Fantasy(kind);
        case 10:
            return Medieval(kind);
        case 11:
            return SciFi(kind);
        default:
            return Horror(kind);
    }
}

Vec3 ColourOf(int cls, bool white) {
    switch (cls) {
        case 9:
            return white ? Vec3{0.88f, 0.86f, 0.74f} : Vec3{0.34f, 0.16f, 0.36f};
        case 10:
            return white ? Vec3{0.82f, 0.84f, 0.88f} : Vec3{0.50f, 0.31f, 0.14f};
        case 11:
            return white ? Vec3{0.72f, 0.88f, 0.92f} : Vec3{0.44f, 0.14f, 0.14f};
        default:
            return white ? Vec3{0.91f, 0.87f, 0.76f} : Vec3{0.38f, 0.06f, 0.07f};
    }
}

}  // namespace

QImage CreatureCell(int cls, int kind, bool white, int size) {
    const int ss = 4, side = size * ss;
    QImage cover(side, side, QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels, and any bright one left over would count as part of the
    // figure.
    cover.fill(0);
    {
        // The inner scope ends the painter, and with it the drawing, before the mask is read
        // below.
        QPainter p(&cover);
        p.setRenderHint(QPainter::Antialiasing, true);
        // Maps the box onto the whole mask: at size 64 one box unit is 2.56 samples.
        p.scale(double(side) / 100.0, double(side) / 100.0);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(CreaturePath(cls, kind));
    }
    // Height: the distance into the shape (two chamfer passes), rounded off
    // near the edge, gives the silhouette a bevelled, lit look.
    std::vector<float> d(std::size_t(side) * std::size_t(side));
    auto at = [&](int x, int y) -> float& {
        return d[std::size_t(y) * std::size_t(side) + std::size_t(x)];
    };
    // Samples at least half covered start at a huge distance, to be lowered by the passes; all
    // others are exactly 0 and stay so.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) at(x, y) = qGray(cover.pixel(x, y)) >= 128 ? 1e6f : 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            float& v = at(x, y);
            // Exact comparison works because no inside sample ever drops below 1, the smallest
            // step from an outside one.
            if (v == 0) continue;
            // This pass goes down and to the right, so it may only use the left neighbour and the
            // three above, which are already final for this pass. A diagonal step costs 1.414,
            // about the square root of 2.
            if (x > 0) v = std::min(v, at(x - 1, y) + 1);
            if (y > 0) v = std::min(v, at(x, y - 1) + 1);
            if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + 1.414f);
            if (x + 1 < side && y > 0) v = std::min(v, at(x + 1, y - 1) + 1.414f);
            // The picture's border counts as outside, so a shape touching it is bevelled there
            // too.
            if (x == 0 || y == 0 || x + 1 == side) v = std::min(v, 1.0f);
        }
    for (int y = side - 1; y >= 0; --y)
        for (int x = side - 1; x >= 0; --x) {
            // Going back up and to the left brings in the other four neighbours. Both passes are
            // needed: after the first, a sample knows only about edges above it or to its left.
            float& v = at(x, y);
            if (v == 0) continue;
            if (x + 1 < side) v = std::min(v, at(x + 1, y) + 1);
            if (y + 1 < side) v = std::min(v, at(x, y + 1) + 1);
            if (x + 1 < side && y + 1 < side) v = std::min(v, at(x + 1, y + 1) + 1.414f);
            if (x > 0 && y + 1 < side) v = std::min(v, at(x - 1, y + 1) + 1.414f);
            // Only the bottom border is left to handle; the first pass did the other three, and
            // `min` never raises a value again.
            if (y + 1 == side) v = std::min(v, 1.0f);
        }
    // The slope is 3.2 final pixels wide, or 12.8 samples; deeper inside the surface is flat.
    const float bevel = 3.2f * float(ss);
    auto height = [&](int x, int y) {
        // Clamping lets the slope calculation ask for neighbours just outside the picture; they
        // read the border sample.
        const float v = at(std::clamp(x, 0, side - 1), std::clamp(y, 0, side - 1));
        const float t = std::min(v, bevel) / bevel;
        // A quarter circle: steep at the edge, level at the top. Halfway in, t = 0.5 already gives
        // 0.87 of the full height.
        return bevel * std::sqrt(1 - (1 - t) * (1 - t));
    };
    const Vec3 base = ColourOf(cls, white);
    const Vec3 light =
        Normalize(Vec3{-0.55f, -0.65f, 0.55f});  // from the upper left, picture y down
    FineCell cell(size, ss);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (at(x, y) == 0) continue;
            const float gx = (height(x + 1, y) - height(x - 1, y)) / 2,
                        gy = (height(x, y + 1) - height(x, y - 1)) / 2;
            // The normal leans away from rising ground. On a left edge the height grows to the
            // right, so `gx` is positive and the normal points left, towards the light. A z above
            // 1 softens the slopes; flat areas face the viewer squarely.
            const Vec3 n = Normalize(Vec3{-gx, -gy, 1.2f});
            const float diffuse = std::max(0.0f, Dot(n, light));
            const Vec3 h = Normalize(light + Vec3{0, 0, 1});
            const float shape = 0.5f * std::pow(std::max(0.0f, Dot(n, h)), 30.0f);
            // The last term brightens the figure towards the top, by 0.15 in the first row and
            // almost nothing in the last.
            const float shade = 0.25f + 0.75f * diffuse + 0.15f * (1 - float(y) / float(side));
            const Vec3 c = base * shade + Vec3{1, 1, 1} * shape;
            // Shade and highlight can together exceed 1, and qRgb would wrap such values round to
            // dark ones.
            auto byte = [](float v) { return int(std::lround(Clamp(v, 0, 1) * 255)); };
            const std::size_t i = std::size_t(y) * std::size_t(side) + std::size_t(x);
            cell.cover[i] = true;
            cell.colour[i] = qRgb(byte(c.x), byte(c.y), byte(c.z));
        }
    // Samples never marked as covered become key colour here, and the outline is near black for
    // both sides, slightly lighter for White.
    return Resolve(cell, white ? qRgb(28, 24, 20) : qRgb(8, 6, 8));
}

// Cell k starts at x = k * size. The six cells fill the row completely, so its undefined initial
// pixels never show.
QImage CreatureRow(int cls, bool white, int size) {
    QImage row(size * 6, size, QImage::Format_RGB32);
    QPainter painter(&row);
    for (int k = 0; k < 6; ++k) painter.drawImage(k * size, 0, CreatureCell(cls, k, white, size));
    return row;
}

}  // namespace assets::pictures
