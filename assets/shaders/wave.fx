// A surface that waves over time (effect kind 0): the vertices rise and
// fall along y, the texture Tex0 is lit by the slope of the wave.

param mat4 matWorld;
param mat4 matWorldViewProj;
param float time;
param sampler2D Tex0;

vertex Wave {
    out vec2 vTex;
    out float vShade;
    void main() {
        vec4 p = vec4(in_Position.xyz, 1.0);
        vec3 w = (matWorld * p).xyz;
        float phase = w.x * 2.0 + w.z * 1.5 + time * 2.0;
        p.y += 0.1 * sin(phase);
        vShade = 0.75 + 0.25 * cos(phase);
        vTex = in_TexCoord0.xy;
        gl_Position = matWorldViewProj * p;
    }
}

fragment WaveColour {
    in vec2 vTex;
    in float vShade;
    out vec4 fragColor;
    void main() {
        vec4 t = texture(Tex0, vTex);
        fragColor = vec4(t.rgb * vShade, t.a);
    }
}

technique Wave {
    pass P0 { vertex = Wave; fragment = WaveColour; ZEnable = true; ZWriteEnable = true; AlphaBlendEnable = false; }
}
