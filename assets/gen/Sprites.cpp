// The actors' pictures. Every pixel is either fully opaque or fully
// transparent, since the game's pixel collision counts alpha 128 and up.
#include "Sprites.h"

#include <cmath>

namespace gen {

namespace {

// The shared outline colour of the avatar, bugs and sword, and also the colour of the avatar's
// eyes. The spit and the hearts use dark edges of their own.
const Rgba kInk = rgb(30, 22, 20);

// Fills the pixels of a cell whose centres satisfy `inside`.
template <typename F>
void shape(Image& im, int ox, int oy, int w, int h, Rgba c, F inside) {
    // The test runs in cell coordinates at pixel centres, and the offset is added only when
    // writing. Centres make round shapes symmetrical: about x = 16, columns 15 and 16 are tested
    // at 15.5 and 16.5, both half a pixel away.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (inside(x + 0.5, y + 0.5)) im.set(ox + x, oy + y, c);
}

void ellipse(Image& im, int ox, int oy, double cx, double cy, double rx, double ry, Rgba c) {
    // The scan covers one 32 by 32 cell, so whatever reaches past the cell is cut off there. Both
    // radii are divisors and must not be zero.
    shape(im, ox, oy, 32, 32, c, [&](double x, double y) {
        double u = (x - cx) / rx, v = (y - cy) / ry;
        return u * u + v * v <= 1.0;
    });
}

void box(Image& im, int ox, int oy, int x, int y, int w, int h, Rgba c) {
    // Works in whole pixels straight through set, without the cell window that shape applies. A
    // width or height of zero or less draws nothing.
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) im.set(ox + x + i, oy + y + j, c);
}

void limb(Image& im, int ox, int oy, double x0, double y0, double x1, double y1, double width, Rgba c) {
    shape(im, ox, oy, 32, 32, c, [&](double x, double y) {
        // A limb is the set of pixels within half the width of a line segment, which gives a bar
        // with round ends.
        double dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
        // t is where the pixel projects onto the segment, 0 at the start and 1 at the end. A
        // segment of no length would divide by zero, so it takes t = 0 and becomes a disc.
        double t = l2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / l2 : 0;
        // Without the clamp the bar would run on past both end points.
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        double ex = x - x0 - t * dx, ey = y - y0 - t * dy;
        // Compares squared distances to save a root: the factor 0.25 turns width squared into
        // half-width squared, so a width of 3.2 gives a radius of 1.6 and a limit of 2.56.
        return ex * ex + ey * ey <= width * width * 0.25;
    });
}

// Draws one cell of the avatar into its own canvas, then outlines it.
// facing: 0 down, 1 left, 2 up, 3 right. step: -1, 0, 1 for the legs.
// reach: -1 no swing, else 0..2 the stage of a sword stroke.
Image heroCell(int facing, int step, int reach) {
    // The figure is built from back to front: legs, torso, belt, arms, head. Later parts overwrite
    // earlier ones, so moving a block changes what hides what.
    Image im(32, 32);
    const Rgba skin = rgb(240, 196, 150), skinDark = rgb(204, 150, 110);
    const Rgba hair = rgb(120, 70, 34), hairLight = rgb(170, 106, 52);
    const Rgba tunic = rgb(52, 138, 76), tunicLight = rgb(94, 182, 100), tunicDark = rgb(34, 96, 56);
    const Rgba belt = rgb(96, 60, 30), buckle = rgb(236, 200, 80);
    const Rgba trousers = rgb(120, 96, 70), boots = rgb(74, 46, 28);
    const bool side = facing == 1 || facing == 3;
    const double by = step == 0 ? 0 : 1;  // the body sinks a little mid-stride

    // legs
    if (!side) {
        // A lifted leg keeps its top and gets shorter while its boot moves up. At step -1 the left
        // trouser leg covers rows 25 to 27 and the boot rows 27 to 29; the other boot stays on
        // rows 29 to 31.
        double lLift = step < 0 ? 2 : 0, rLift = step > 0 ? 2 : 0;
        box(im, 0, 0, 12, static_cast<int>(24 + by), 3, static_cast<int>(5 - lLift), trousers);
        box(im, 0, 0, 17, static_cast<int>(24 + by), 3, static_cast<int>(5 - rLift), trousers);
        box(im, 0, 0, 11, static_cast<int>(28 + by - lLift), 4, 3, boots);
        box(im, 0, 0, 17, static_cast<int>(28 + by - rLift), 4, 3, boots);
    } else {
        // The feet spread by three pixels each way from x = 16, and the sign of step decides which
        // leg leads. The first, darker leg is the far one and must be drawn first so that the near
        // leg passes over it.
        double s = step * 3.0;
        limb(im, 0, 0, 16, 24 + by, 16 - s, 29, 3.4, shade(trousers, 0.85));
        limb(im, 0, 0, 16, 24 + by, 16 + s, 29, 3.4, trousers);
        double dir = facing == 1 ? -1 : 1;
        // Facing left moves the boots one pixel further left, towards the toes. With step 1 the
        // far boot covers columns 11 to 14 facing right, but 10 to 13 facing left.
        box(im, 0, 0, static_cast<int>(16 - s - 2 + (dir > 0 ? 0 : -1)), 28, 4, 3, shade(boots, 0.85));
        box(im, 0, 0, static_cast<int>(16 + s - 2 + (dir > 0 ? 0 : -1)), 28, 4, 3, boots);
    }

    // arms behind the body when walking sideways
    double swingArm = step * 2.0;
    // Called only for sword strokes, where reach is 0 to 2. The left and right grips mirror each
    // other about x = 16, for example 3 and 29 at reach 0. Changing these points moves the hand
    // away from where the sword is expected.
    auto handPoint = [&](double& hx, double& hy) {
        // where the sword's grip is: the sword sits there in the game
        switch (facing) {
            case 0: hx = 16; hy = 28 - reach; break;
            case 1: hx = 3 + reach * 0.5; hy = 12 - reach; break;
            case 2: hx = 17; hy = 9 + reach; break;
            default: hx = 29 - reach * 0.5; hy = 12 - reach; break;
        }
    };

    // torso
    double tx0 = side ? 11.5 : 10, tx1 = side ? 20.5 : 22;
    shape(im, 0, 0, 32, 32, tunic, [&](double x, double y) {
        // Undoing the body's sink lets the torso be described in standing coordinates; the tunic,
        // its light and its hem then move down together by one row in mid-stride.
        double yy = y - by;
        if (yy < 15 || yy > 25.5) return false;
        // Below row 21 the skirt widens by 0.4 pixels a row. The last row, with its centre at
        // 25.5, gains 1.8 pixels on both sides.
        double flare = yy > 21 ? (yy - 21) * 0.4 : 0;
        return x > tx0 - flare && x < tx1 + flare;
    });
    shape(im, 0, 0, 32, 32, tunicLight, [&](double x, double y) {
        double yy = y - by;
        return yy >= 15 && yy < 17 && x > tx0 + 1 && x < tx1 - 1;
    });
    shape(im, 0, 0, 32, 32, tunicDark, [&](double x, double y) {
        double yy = y - by;
        return yy >= 24 && yy < 25.5 && x > tx0 && x < tx1;
    });
    box(im, 0, 0, static_cast<int>(tx0), static_cast<int>(21 + by), static_cast<int>(tx1 - tx0 + 0.5), 2, belt);
    if (facing == 0) box(im, 0, 0, 15, static_cast<int>(21 + by), 2, 2, buckle);

    // arms
    auto arm = [&](double sx, double sy, double ex, double ey) {
        // The hand goes on after the sleeve so that it covers the sleeve's round end.
        limb(im, 0, 0, sx, sy, ex, ey, 3.2, tunicDark);
        ellipse(im, 0, 0, ex, ey, 1.8, 1.8, skin);
    };
    // In a stroke one arm hangs and the other runs to the grip. Facing up, that hand ends at x =
    // 20, and the head painted later covers part of it.
    if (reach >= 0) {
        double hx, hy;
        handPoint(hx, hy);
        if (facing == 0) {
            arm(10, 17 + by, 9.5, 23 + by);
            arm(21, 17 + by, hx + 2, hy - 1);
        } else if (facing == 2) {
            arm(10, 17 + by, 9.5, 23 + by);
            arm(21, 17 + by, hx + 3, hy + 2);
        } else {
            double back = facing == 1 ? 19 : 13;
            double shoulder = facing == 1 ? 13 : 19;
            arm(back, 17 + by, back, 22 + by);
            arm(shoulder, 16.5 + by, hx, hy);
        }
    } else if (!side) {
        // The arms swing against each other. At step 1 the left hand ends at y = 24.5 and the
        // right one at 22.5; step -1 swaps the heights.
        arm(9.5, 16.5 + by, 9 - 0.2 * swingArm, 22.5 + by + swingArm * 0.5);
        arm(22.5, 16.5 + by, 23 + 0.2 * swingArm, 22.5 + by - swingArm * 0.5);
    } else {
        // In side view a single arm is drawn from the middle of the body, and its hand moves two
        // pixels forward or back. The facing sign makes the same step mean forward in both
        // directions.
        arm(16, 16.5 + by, 16 + swingArm * (facing == 1 ? -1 : 1), 22.5 + by);
    }

    // head
    double hx = 16, hy = 9 + by;
    // The face is laid down first as a plain skin ellipse. The hair tests below return false where
    // skin should stay visible, so the face is what the hair leaves open.
    ellipse(im, 0, 0, hx, hy, 6.8, 6.6, skin);
    if (facing == 0) {
        // hair on top with a fringe, eyes, a cheek shadow
        shape(im, 0, 0, 32, 32, hair, [&](double x, double y) {
            // The hair's radii are slightly larger than the skin's, which keeps a rim of skin from
            // showing around it.
            double u = (x - hx) / 7.0, v = (y - hy) / 6.8;
            if (u * u + v * v > 1.0) return false;
            // The sine makes a wavy fringe that moves 1.2 pixels up and down around hy - 1.5. The
            // second test on the next line adds hair down both sides of the face.
            double fringe = hy - 1.5 + 1.2 * std::sin((x - hx) * 1.4);
            return y < fringe || std::abs(x - hx) > 5.8;
        });
        box(im, 0, 0, 12, static_cast<int>(hy - 5), 6, 1, hairLight);
        box(im, 0, 0, 13, static_cast<int>(hy + 1), 1, 2, kInk);
        box(im, 0, 0, 18, static_cast<int>(hy + 1), 1, 2, kInk);
        box(im, 0, 0, 15, static_cast<int>(hy + 4), 2, 1, skinDark);
    } else if (facing == 2) {
        ellipse(im, 0, 0, hx, hy, 7.0, 6.8, hair);
        shape(im, 0, 0, 32, 32, hairLight, [&](double x, double y) {
            double u = (x - hx + 2) / 3.0, v = (y - hy + 3) / 2.0;
            return u * u + v * v <= 1.0;
        });
        box(im, 0, 0, 11, static_cast<int>(hy + 3), 10, 1, shade(hair, 0.8));
    } else {
        // Multiplying by dir turns x into a distance towards the face, so one set of tests serves
        // both side views.
        double dir = facing == 1 ? -1 : 1;
        shape(im, 0, 0, 32, 32, hair, [&](double x, double y) {
            double u = (x - hx) / 7.0, v = (y - hy) / 6.8;
            if (u * u + v * v > 1.0) return false;
            double front = (x - hx) * dir;  // > 0 toward the face
            return y < hy - 2 || front < -1.5;
        });
        shape(im, 0, 0, 32, 32, hairLight, [&](double x, double y) {
            return y >= hy - 6 && y < hy - 5 && (x - hx) * dir < 2 && (x - hx) * dir > -4;
        });
        // The eye lands in column 19 facing right and in column 11 facing left.
        box(im, 0, 0, static_cast<int>(hx + dir * 3.5 - (dir < 0 ? 1 : 0)), static_cast<int>(hy + 1), 1, 2, kInk);
        box(im, 0, 0, static_cast<int>(hx - dir * 1), static_cast<int>(hy + 1), 2, 2, skinDark);  // ear
    }
    // Alpha is settled before the outline is laid, and the outline comes last so that it follows
    // the finished figure and not its separate parts.
    im.hardenAlpha();
    im.outline(kInk);
    return im;
}

Image bugCell(Rgba body, int frame) {
    // A bug seen from above with its head at the top. The body colour yields the light and dark
    // tones by mixing and shading, so a new kind needs just one colour. Frame 0 stands; 1 and 2
    // are opposite strides.
    Image im(32, 32);
    const Rgba leg = shade(body, 0.45);
    const Rgba legDark = rgb(26, 20, 22);
    Rgba light = mix(body, rgb(255, 255, 255), 0.45);
    Rgba dark = shade(body, 0.62);
    // legs: three pairs; a walking frame moves them in two tripods
    const double ys[3] = {12, 17, 22};
    for (int i = 0; i < 3; ++i) {
        for (int s : {-1, 1}) {
            // Gives +1 to the front left, middle right and rear left legs and -1 to the other
            // three. In frame 1 the first group moves 2.5 pixels down and the second 2.5 up; frame
            // 2 reverses this.
            int tripod = (i % 2 == 0) == (s < 0) ? 1 : -1;
            double shift = frame == 0 ? 0 : (frame == 1 ? 2.5 : -2.5) * tripod;
            // The knee takes half of the foot's shift, so the leg bends instead of sliding. The
            // term with i - 1 fans the front pair forward and the rear pair back.
            double kneeX = 16 + s * 9, kneeY = ys[i] + (i - 1) * 1.5 + shift * 0.5;
            double footX = 16 + s * 12.5, footY = ys[i] + (i - 1) * 4.5 + shift;
            limb(im, 0, 0, 16 + s * 4, ys[i], kneeX, kneeY, 2.0, legDark);
            limb(im, 0, 0, kneeX, kneeY, footX, footY, 1.6, legDark);
            (void)leg;
        }
    }
    // antennae and mandibles
    double wig = frame == 0 ? 0 : (frame == 1 ? 1 : -1);
    limb(im, 0, 0, 14, 4, 10 - wig, 0.5, 1.2, legDark);
    limb(im, 0, 0, 18, 4, 22 - wig, 0.5, 1.2, legDark);
    limb(im, 0, 0, 14.5, 3.5, 13.5, 1.5, 1.6, legDark);
    limb(im, 0, 0, 17.5, 3.5, 18.5, 1.5, 1.6, legDark);
    // head, thorax, wing cases
    ellipse(im, 0, 0, 16, 5.5, 4, 3, shade(body, 0.5));
    ellipse(im, 0, 0, 16, 10.5, 6, 4, dark);
    ellipse(im, 0, 0, 15, 9.5, 3, 1.5, shade(light, 0.9));
    shape(im, 0, 0, 32, 32, body, [&](double x, double y) {
        double u = (x - 16) / 8.5, v = (y - 20) / 9.5;
        // The cut at y = 13 gives the wing cases a flat upper edge and keeps the thorax in view
        // above them.
        return u * u + v * v <= 1.0 && y > 13;
    });
    // shading of the wing cases: lit on the upper left of each half
    shape(im, 0, 0, 32, 32, light, [&](double x, double y) {
        double u = (x - 12.5) / 2.2, v = (y - 17) / 3.5;
        return u * u + v * v <= 1.0;
    });
    shape(im, 0, 0, 32, 32, mix(body, light, 0.5), [&](double x, double y) {
        double u = (x - 19.5) / 1.8, v = (y - 17) / 3.0;
        return u * u + v * v <= 1.0;
    });
    shape(im, 0, 0, 32, 32, dark, [&](double x, double y) {
        double u = (x - 16) / 8.5, v = (y - 20) / 9.5;
        double d = u * u + v * v;
        // Only the outer band of the ellipse, and only its lower half, is darkened, which makes
        // the back look round.
        return d <= 1.0 && d > 0.72 && y > 20;
    });
    box(im, 0, 0, 16, 13, 1, 16, shade(body, 0.4));  // the seam between the wing cases
    // eyes
    box(im, 0, 0, 13, 5, 1, 1, rgb(250, 250, 250));
    box(im, 0, 0, 18, 5, 1, 1, rgb(250, 250, 250));
    im.hardenAlpha();
    im.outline(kInk);
    return im;
}

// A heart centred in a 16 by 16 cell.
bool heart(double x, double y) {
    // The heart is an implicit cubic curve: negative or zero means inside. The y axis is flipped
    // because image rows count downwards.
    double ux = (x - 8) / 7.0, uy = -(y - 8.2) / 7.0;  // y up
    uy += 0.12;
    double a = ux * ux + uy * uy - 0.55;
    // The last term widens the shape above the middle and narrows it below. It vanishes at ux = 0,
    // which leaves the notch at the top and the point at the bottom.
    return a * a * a - ux * ux * uy * uy * uy * 1.1 <= 0;
}

}  // namespace

Image paintAvatar() {
    // Rows 0 to 3 hold the walk for the four facings, rows 4 to 7 the sword strokes in the same
    // facing order.
    Image sheet(128, 256);
    const int walk[4] = {0, -1, 0, 1};
    for (int f = 0; f < 4; ++f) {
        for (int col = 0; col < 4; ++col) {
            // columns 1 and 3 put one foot forward, column 2 passes between
            Image cell = heroCell(f, walk[col], -1);
            if (col == 2) {
                Image passing(32, 32);
                // Source rows 1 to 31 move up by one, leaving the bottom row clear. Source row 0
                // is dropped, which costs no hair, since that begins at row 2.
                passing.copyRect(cell, 0, 1, 32, 31, 0, 0);  // the body rises as the legs pass
                cell = passing;
            }
            sheet.draw(cell, col * 32, f * 32);
            // Column 0 of a stroke row is the standing pose; columns 1 to 3 are stages 0 to 2.
            // Strokes use step 0, so the grip points need no correction for the body's sink.
            Image swing = heroCell(f, 0, col == 0 ? -1 : col - 1);
            sheet.draw(swing, col * 32, (f + 4) * 32);
        }
    }
    return sheet;
}

Image paintBugs() {
    Image sheet(96, 256);
    // The order of the colours fixes the row of each kind in the sheet; the three columns are the
    // frames.
    const Rgba kinds[8] = {rgb(58, 56, 70),   rgb(54, 96, 210),  rgb(62, 164, 70),   rgb(236, 132, 40),
                           rgb(146, 74, 190), rgb(132, 132, 140), rgb(232, 232, 236), rgb(238, 206, 52)};
    for (int k = 0; k < 8; ++k)
        for (int f = 0; f < 3; ++f) sheet.draw(bugCell(kinds[k], f), f * 32, k * 32);
    return sheet;
}

Image paintSpit() {
    Image sheet(128, 16);
    const Rgba goo = rgb(150, 214, 60), gooDark = rgb(86, 150, 34), gooLight = rgb(226, 250, 170);
    for (int f = 0; f < 8; ++f) {
        Image cell(16, 16);
        if (f < 3) {
            // a drop pointing up, wobbling a little in flight
            double stretch = f == 0 ? 1.0 : (f == 1 ? 1.12 : 0.9);
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    double px = x + 0.5 - 8, py = y + 0.5 - 9.5;
                    double r = 3.6 / stretch;
                    bool in = px * px + py * py <= r * r;
                    double tip = 9.5 - 7.5 * stretch;  // the point's height
                    if (!in && y + 0.5 < 9.5 && y + 0.5 >= tip) {
                        // t runs from 0 at the level of the circle's centre to 1 at the tip, where
                        // the width reaches zero. The second factor pulls the sides in a little
                        // more than a straight cone would.
                        double t = (9.5 - (y + 0.5)) / (9.5 - tip);
                        in = std::abs(px) <= r * (1 - t) * (1 - t * 0.2);
                    }
                    if (in) cell.at(x, y) = goo;
                }
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (cell.at(x, y).a && (x > 8 || y > 11)) cell.at(x, y) = gooDark;
            cell.set(6, 8, gooLight);
            cell.set(6, 9, gooLight);
            cell.set(7, 7, gooLight);
        } else {
            // the splash: a blot that flattens and breaks into flying drops
            int s = f - 3;  // 0..4
            // The blot shrinks through 4.2, 3.3, 2.4 and 1.5; at 0.6 the next line leaves it out,
            // so the last frame has drops only. Meanwhile the drops go from six to eight and their
            // distance grows from 2.5 to 7.7.
            double blot = 4.2 - s * 0.9;
            if (blot > 0.8) cell.fillEllipse(8, 8.5, blot * 1.25, blot * 0.9, goo);
            int drops = 6 + (s > 1 ? 2 : 0);
            double dist = 2.5 + s * 1.3;
            double size = s < 2 ? 1.6 : (s < 4 ? 1.2 : 0.9);
            for (int i = 0; i < drops; ++i) {
                // The drops are spread evenly round the circle, and the whole ring turns by 0.3
                // radians a frame.
                double a = i * 6.2832 / drops + s * 0.3;
                double dx = std::cos(a) * dist, dy = std::sin(a) * dist * 0.85;
                cell.fillCircle(8 + dx, 8.5 + dy, size, i % 3 == 0 ? gooLight : goo);
            }
            cell.hardenAlpha();
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (cell.at(x, y).a && x > 8 && y > 9 && cell.at(x, y).r == goo.r) cell.at(x, y) = gooDark;
        }
        cell.hardenAlpha();
        Image withEdge = cell;
        withEdge.outline(rgb(40, 70, 20));
        if (f >= 6) withEdge = cell;  // the last small drops stay bare
        sheet.draw(withEdge, f * 16, 0);
    }
    return sheet;
}

Image paintLifeMeter() {
    Image sheet(48, 16);
    const Rgba red = rgb(222, 40, 52), redLight = rgb(255, 150, 150), redDark = rgb(150, 20, 34);
    for (int f = 0; f < 3; ++f) {
        Image cell(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Pixels outside the heart are skipped and stay clear. Frames 0, 1 and 2 are the
                // empty, half-full and full heart.
                if (!heart(x + 0.5, y + 0.5)) continue;
                bool edge = false;
                // A pixel is on the border when one of its four direct neighbours lies outside the
                // heart. The same test two pixels away, further down, finds the ring just inside
                // that border.
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    if (!heart(x + 0.5 + dx, y + 0.5 + dy)) edge = true;
                bool filled = f == 2 || (f == 1 && x < 8);
                if (edge) {
                    cell.at(x, y) = rgb(40, 16, 20);
                } else if (filled) {
                    Rgba c = red;
                    if (y > 9 || x > 11) c = redDark;
                    cell.at(x, y) = c;
                } else if (f == 0) {
                    // the empty container: a pale inner rim, inside left clear
                    bool rim = false;
                    for (auto [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}})
                        if (!heart(x + 0.5 + dx, y + 0.5 + dy)) rim = true;
                    if (rim) cell.at(x, y) = rgb(150, 120, 124);
                } else {
                    // the empty half of a half-full heart
                    bool rim = false;
                    for (auto [dx, dy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}})
                        if (!heart(x + 0.5 + dx, y + 0.5 + dy)) rim = true;
                    if (rim) cell.at(x, y) = rgb(150, 120, 124);
                }
            }
        if (f > 0) {
            cell.set(4, 4, redLight);
            cell.set(5, 4, redLight);
            cell.set(4, 5, redLight);
        }
        if (f == 1)
            for (int y = 2; y < 14; ++y)
                if (cell.at(8, y).a && heart(8.5, y + 0.5) && heart(9.5, y + 0.5) && heart(7.5, y + 0.5))
                    cell.at(8, y) = rgb(40, 16, 20);  // the split down the middle
        sheet.draw(cell, f * 16, 0);
    }
    return sheet;
}

Image paintSword() {
    Image sheet(128, 64);
    const Rgba steel = rgb(200, 210, 224), steelLight = rgb(246, 250, 255), steelDark = rgb(120, 130, 150);
    const Rgba gold = rgb(222, 180, 60), goldDark = rgb(150, 110, 30), grip = rgb(110, 64, 36);
    for (int f = 0; f < 4; ++f) {
        double ang = f * 30.0 * 3.14159265358979 / 180.0;
        // Image y grows downwards, so up is (0, -1). Frame 0 gives that and frame 3, at 90
        // degrees, gives (1, 0).
        double dx = std::sin(ang), dy = -std::cos(ang);  // along the blade, clockwise from up
        Image cell(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                double px = x + 0.5 - 16, py = y + 0.5 - 16;
                // Each pixel is turned back into the sword's own axes, so the ranges below
                // describe an upright sword once for the four angles. The pivot is the cell's
                // centre, which lies within the grip.
                double u = px * dx + py * dy;    // along the blade
                double v = px * -dy + py * dx;   // across it
                Rgba c{};
                if (u >= 3.5 && u <= 15.5) {
                    // The last three units taper to a point: at u = 14 the half width is 0.95. It
                    // is zero at 15.5, so the upright blade leaves row 0 free for the outline.
                    double half = u > 12.5 ? 1.9 * (15.5 - u) / 3.0 : 1.9;
                    if (std::abs(v) <= half) c = v < -0.4 ? steelLight : (v > 0.7 ? steelDark : steel);
                } else if (u >= 1.5 && u < 3.5 && std::abs(v) <= 4.6) {
                    c = u < 2.5 ? gold : goldDark;
                } else if (u >= -4 && u < 1.5 && std::abs(v) <= 1.3) {
                    // Adding 4 makes the value non-negative over the grip's range, so the
                    // remainder is 0 or 1 and the bands alternate one unit at a time.
                    c = (static_cast<int>(std::floor(u + 4)) % 2) ? grip : shade(grip, 0.75);
                } else if (u >= -6.5 && u < -4 && std::abs(v) <= 1.9 && (u + 5.2) * (u + 5.2) + v * v <= 3.6) {
                    c = gold;
                }
                if (c.a) cell.at(x, y) = c;
            }
        cell.outline(kInk);
        sheet.draw(cell, f * 32, 0);
        // the mirrored turn, from up to the left
        Image mirror(32, 32);
        // The finished cell is flipped, outline and shading included, so the lit edge changes
        // sides too. Column 0 is upright in both rows.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) mirror.at(31 - x, y) = cell.at(x, y);
        sheet.draw(mirror, f * 32, 32);
    }
    return sheet;
}

}  // namespace gen
