// Open sea (effect kind 7): rolling waves made in the vertex stage, coloured
// from deep to shallow blue by the slope and lit by the sky towards the
// viewer.

param vec3 view_position;
param mat4 view_proj_matrix;

vertex Ocean {
    out vec3 vNormal;
    out vec3 vPos;
    void main() {
        vec3 p = in_Position.xyz;
        float a = p.x * 0.9 + p.z * 0.4, b = p.z * 1.3 - p.x * 0.2;
        p.y += 0.08 * sin(a) + 0.05 * sin(b);
        vNormal = normalize(vec3(-0.072 * cos(a) + 0.01 * cos(b), 1.0, -0.032 * cos(a) - 0.065 * cos(b)));
        vPos = p;
        gl_Position = view_proj_matrix * vec4(p, 1.0);
    }
}

fragment OceanColour {
    in vec3 vNormal;
    in vec3 vPos;
    out vec4 fragColor;
    void main() {
        vec3 V = view_position - vPos;
        V = dot(V, V) > 1e-12 ? normalize(V) : vec3(0.0, 1.0, 0.0);
        vec3 N = normalize(vNormal);
        float facing = clamp(dot(N, V), 0.0, 1.0);
        float fresnel = pow(1.0 - facing, 4.0);
        vec3 deep = vec3(0.0, 0.12, 0.25), shallow = vec3(0.1, 0.4, 0.5), sky = vec3(0.65, 0.8, 0.95);
        fragColor = vec4(mix(mix(deep, shallow, facing), sky, fresnel), 1.0);
    }
}

technique Ocean {
    pass P0 { vertex = Ocean; fragment = OceanColour; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
