/*
 * Carries out the vector and matrix helpers that lines.h declares. Each one widens its float
 * inputs to double, combines them, and rounds every stored result back to float once.
 * axisAngleTransform builds the rotation that rotatePoint applies, and scaleTransform then changes
 * only that matrix's diagonal. transformPoint chains the rotation with translatePoint.
 */
#include <cmath>

#include "lines.h"

void normalizeVector(Point3* v) {
    const double x = v->x;
    const double y = v->y;
    const double z = v->z;
    // The length is rounded to float before the threshold test and the reciprocal, so both work on
    // the same float value.
    const float length = static_cast<float>(std::sqrt(x * x + y * y + z * z));
    // A not-a-number length fails this comparison too and leaves the vector alone.
    if (static_cast<double>(length) >= 1e-7) {
        // One reciprocal, rounded to float, is multiplied into all three components. For v = (3,
        // 4, 0) the length is 5, f is the float nearest 0.2, and x becomes float(f * 3).
        const float f = static_cast<float>(1.0 / static_cast<double>(length));
        v->x = static_cast<float>(static_cast<double>(f) * x);
        v->y = static_cast<float>(static_cast<double>(f) * y);
        v->z = static_cast<float>(static_cast<double>(f) * z);
    }
}

void axisAngleTransform(Transform* transform, Point3 axis, float angle) {
    const float cf = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float sf = static_cast<float>(std::sin(static_cast<double>(angle)));
    // t is worked out from the already rounded cosine and is rounded to float itself. At angle 0
    // this gives c = 1, s = 0 and t = 0, so the matrix is exactly the identity.
    const float tf = static_cast<float>(1.0 - static_cast<double>(cf));
    const double c = cf;
    const double s = sf;
    const double t = tf;
    const double x = axis.x;
    const double y = axis.y;
    const double z = axis.z;
    float* m = transform->matrix;
    // The products run left to right (t * x, then times x), and each entry is rounded to float on
    // its own.
    m[0] = static_cast<float>(t * x * x + c);
    m[1] = static_cast<float>(t * x * y - s * z);
    m[2] = static_cast<float>(t * x * z + s * y);
    m[3] = static_cast<float>(t * y * x + s * z);
    m[4] = static_cast<float>(t * y * y + c);
    m[5] = static_cast<float>(t * y * z - s * x);
    m[6] = static_cast<float>(t * z * x - s * y);
    m[7] = static_cast<float>(t * z * y + s * x);
    m[8] = static_cast<float>(t * z * z + c);
    // The translation is zeroed, so transformPoint with this matrix only turns the point.
    transform->translation[0] = 0.0f;
    transform->translation[1] = 0.0f;
    transform->translation[2] = 0.0f;
}

void scaleTransform(Transform* transform, float k) {
    float* m = transform->matrix;
    const double kd = k;
    // Only m0, m4 and m8 change; the six off-diagonal entries keep their values.
    m[0] = static_cast<float>(kd * static_cast<double>(m[0]));
    m[4] = static_cast<float>(kd * static_cast<double>(m[4]));
    m[8] = static_cast<float>(kd * static_cast<double>(m[8]));
}

void translatePoint(Point3* p, const Transform* transform) {
    const float* t = transform->translation;
    p->x = static_cast<float>(static_cast<double>(p->x) + static_cast<double>(t[0]));
    p->y = static_cast<float>(static_cast<double>(p->y) + static_cast<double>(t[1]));
    p->z = static_cast<float>(static_cast<double>(p->z) + static_cast<double>(t[2]));
}

void transformPoint(Point3* p, const Transform* transform) {
    // The translation is added after the turn, so the offset itself is never rotated.
    rotatePoint(p, transform);
    translatePoint(p, transform);
}
