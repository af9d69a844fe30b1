// The view matrix of a camera record.
#include "engine3d/core/cameraview.h"

#include "engine3d/core/geometry.h"

D3DXMATRIX CameraView(const TKamera& cam, TD3DVector* right, TD3DVector* up, TD3DVector* look) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, cam.Rotation.y, cam.Rotation.x, cam.Rotation.z);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    D3DVECTOR x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    TD3DVector r, u, l;
    D3DXVec3TransformNormal(&r, &x, &m);
    D3DXVec3TransformNormal(&u, &y, &m);
    D3DXVec3TransformNormal(&l, &z, &m);
    D3DXMATRIX view;
    D3DXMatrixIdentity(&view);
    // The axes fill the columns, which is the transpose of the turn and so its inverse: the view
    // undoes the camera's rotation.
    view._11 = r.x;
    view._21 = r.y;
    view._31 = r.z;
    view._12 = u.x;
    view._22 = u.y;
    view._32 = u.z;
    view._13 = l.x;
    view._23 = l.y;
    view._33 = l.z;
    // Moves the camera's place to the origin, measured along its own axes. Unturned at (0, 1, 0)
    // it gives _42 = -1, so a point at height 1 lands at 0.
    view._41 = -VecDot(r, cam.Position);
    view._42 = -VecDot(u, cam.Position);
    view._43 = -VecDot(l, cam.Position);
    if (right) *right = r;
    if (up) *up = u;
    if (look) *look = l;
    return view;
}
