// Per-vertex lighting with the first scene light (effect kind 1), computed
// in view space the way the fixed-function pipeline lights a vertex. The
// light's kind follows from its values: phi above 0 is a spot light, an
// attenuation of (0, 0, 0) a directional light, anything else a point
// light. There is no range: the light reaches everything.

struct Material {
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec4 emissive;
    float shininess;
};

// Direct3D light values: world position and direction, (constant, linear,
// quadratic) attenuation, spot falloff and the whole inner (theta) and
// outer (phi) cone angles in radians.
struct SceneLight {
    vec3 dir;
    vec3 pos;
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    vec3 attenuation;
    float falloff;
    float theta;
    float phi;
};

param mat4 viewMatrix;
param mat4 worldViewProjectionMatrix;
// Declared for the engine's table; the stages take normals through
// worldViewMatrix (uniform scaling only), since nothing sets this one.
param mat4 worldViewInverseTransposeMatrix;
param mat4 worldViewMatrix;
param vec4 globalAmbient;
param Material material;
param SceneLight light;
param sampler2D colorMapTexture;

vertex PerVertex {
    out vec4 vDiffuse;
    out vec3 vSpecular;
    out vec2 vTex;
    void main() {
        vec4 p = vec4(in_Position.xyz, 1.0);
        gl_Position = worldViewProjectionMatrix * p;
        vTex = in_TexCoord0.xy;
        vec3 P = (worldViewMatrix * p).xyz;
        vec3 N = (worldViewMatrix * vec4(in_Normal, 0.0)).xyz;
        N = dot(N, N) > 1e-12 ? normalize(N) : vec3(0.0, 0.0, -1.0);
        vec3 dir = (viewMatrix * vec4(light.dir, 0.0)).xyz;
        dir = dot(dir, dir) > 1e-12 ? normalize(dir) : vec3(0.0, 0.0, 1.0);
        vec3 L;
        float att = 1.0;
        vec3 at = light.attenuation;
        if (light.phi <= 0.0 && at == vec3(0.0)) {
            L = -dir;
        } else {
            vec3 D = (viewMatrix * vec4(light.pos, 1.0)).xyz - P;
            float d = length(D);
            L = d > 0.0 ? D / d : vec3(0.0, 0.0, -1.0);
            float den = at.x + at.y * d + at.z * d * d;
            att = den > 0.0 ? 1.0 / den : 1.0;
            if (light.phi > 0.0) {
                float rho = dot(-L, dir);
                float cosTheta = cos(0.5 * light.theta), cosPhi = cos(0.5 * light.phi);
                float spot = rho > cosTheta ? 1.0
                           : rho <= cosPhi ? 0.0
                           : pow(clamp((rho - cosPhi) / max(cosTheta - cosPhi, 1e-6), 0.0, 1.0), light.falloff);
                att *= spot;
            }
        }
        float ndl = max(dot(N, L), 0.0);
        vec3 V = normalize(-P);
        vec3 highlight = vec3(0.0);
        if (ndl > 0.0) {
            float ndh = max(dot(N, normalize(L + V)), 0.0);
            highlight = light.specular.rgb * (material.shininess > 0.0 ? pow(ndh, material.shininess) : 1.0) * att;
        }
        vec3 lit = material.emissive.rgb + material.ambient.rgb * (globalAmbient.rgb + light.ambient.rgb * att) +
                   material.diffuse.rgb * light.diffuse.rgb * ndl * att;
        vDiffuse = vec4(clamp(lit, 0.0, 1.0), clamp(material.diffuse.a, 0.0, 1.0));
        vSpecular = clamp(material.specular.rgb * highlight, 0.0, 1.0);
    }
}

fragment Modulate {
    in vec4 vDiffuse;
    in vec3 vSpecular;
    in vec2 vTex;
    out vec4 fragColor;
    void main() {
        vec4 t = texture(colorMapTexture, vTex);
        fragColor = vec4(clamp(t.rgb * vDiffuse.rgb + vSpecular, 0.0, 1.0), t.a * vDiffuse.a);
    }
}

technique PerVertexLighting {
    pass P0 { vertex = PerVertex; fragment = Modulate; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
